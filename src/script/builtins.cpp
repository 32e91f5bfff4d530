// The built-in routines the interpreter carries out itself, each declared and dispatched from
// its one entry of the table below.

#include <algorithm>
#include <cmath>
#include <thread>

#include "script/builtin_routines.h"
#include "script/conversions.h"
#include "script/messages.h"
#include "script/poor_pascal.h"
#include "text/sjis.h"

namespace tovi::script {

namespace {

// Integer arguments of Copy, Delete, Insert, Sleep and MessageBox count through their low 32
// bits.
std::int32_t Low32(const ArgumentList& args, std::size_t i) {
  // For example 4294967297 counts as 1 and 4294967295 as -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(args[i].second.int_value));
}

std::int64_t Int(const ArgumentList& args, std::size_t i) { return args[i].second.int_value; }
double Real(const ArgumentList& args, std::size_t i) { return args[i].second.real_value; }

// The reference points into the argument list and is good only as long as that list.
const std::string& Text(const ArgumentList& args, std::size_t i) {
  return args[i].second.text_value;
}

// Positions are bytes counted from 1. A start below 1 is raised to 1 without shortening the
// length: Copy('abcdef', -2, 3) gives 'abc'. A length past the end is clipped by substr, but a
// negative one has to be caught before the cast, which would make it huge.
std::string Copy(const std::string& s, std::int32_t start, std::int32_t length) {
  if (start < 1) start = 1;
  const auto from = static_cast<std::size_t>(start) - 1;
  if (from >= s.size() || length <= 0) return {};
  return s.substr(from, static_cast<std::size_t>(length));
}

// An index outside the string leaves it whole, where Copy would move a low start up to 1. A count
// past the end removes the rest: Delete('abcdef', 5, 10) gives 'abcd'.
std::string Delete(std::string s, std::int32_t index, std::int32_t count) {
  if (index < 1 || static_cast<std::size_t>(index) > s.size() || count <= 0) return s;
  s.erase(static_cast<std::size_t>(index) - 1, static_cast<std::size_t>(count));
  return s;
}

// The index is held to both ends of the string: inserting 'X' into 'abc' gives 'Xabc' at index 0
// and 'abcX' at index 9.
std::string Insert(const std::string& source, std::string s, std::int32_t index) {
  std::size_t at = index < 1 ? 0 : static_cast<std::size_t>(index) - 1;
  if (at > s.size()) at = s.size();
  s.insert(at, source);
  return s;
}

// Blanks are the bytes 0 to 32, so tabs, line ends and NUL go too. The unsigned cast keeps
// Shift_JIS bytes from 0x80 out of that range where char is signed.
std::string TrimLeftBlanks(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32) ++i;
  return s.substr(i);
}

// Working backwards by bytes cannot cut a Shift_JIS character in half, since its second byte is
// never below 0x40.
std::string TrimRightBlanks(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
  return s;
}

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// An approximation of the desktop's word order for the Japanese locale: letters compare
// without case first, and at the first difference in case alone the lower case comes first.
std::int64_t CompareStrLocale(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  // Decides only when the strings are otherwise equal, length included. 'a' against 'A' gives -1,
  // but 'A' against 'ab' also gives -1, because the shorter string comes first whatever the case.
  int case_difference = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(FoldCase(a[i]));
    const auto cb = static_cast<unsigned char>(FoldCase(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    // Equal after folding but different before means one is the lower case of the other, so one
    // test on a[i] tells which side has it.
    if (case_difference == 0 && a[i] != b[i]) case_difference = (a[i] >= 'a') ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return case_difference;
}

std::int64_t Round(double x) {
  // So 2.5 gives 2 and 3.5 gives 4.
  return TruncateToInteger(std::nearbyint(x));  // the default rounding: halves to even
}

std::int64_t Pos(const std::string& sub, const std::string& s) {
  // Positions count from 1, which leaves 0 to mean not found; an empty substring counts as not
  // found.
  if (sub.empty()) return 0;
  const std::size_t at = SjisFind(s, sub);
  return at == std::string::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

std::int64_t IsDefine(const TPoorPascal& pp, const std::string& word) {
  const std::string wanted = SjisToUpper(word);
  for (const std::string& line : pp.Define) {
    // -1 is the value of the script's True.
    if (SjisToUpper(line) == wanted) return -1;
  }
  return 0;
}

}  // namespace

// A friend of the interpreter, so that ProcessMessages and Pause can reach its run state.
struct BuiltInTable {
  using Args = const ArgumentList&;
  // Each entry joins a prototype to its handler, which reads the arguments by their position in
  // that prototype: changing the parameters means changing the numbers passed to Text, Int, Real
  // and Low32. The Index values go by kind, $0 for procedures, then $1 for String, $2 for Integer
  // and $3 for Real functions. StrToInt and StrToFloat yield 0 for text that does not parse, so a
  // script cannot tell that from a real zero.
  static constexpr BuiltInRoutine kRoutines[] = {
      {"procedure ProcessMessages;Index $0001;",
       [](TPoorPascal& pp, Args) { pp.ProcessMessages(); }},
      {"procedure Sleep(Milliseconds:Integer);Index $0002;",
       [](TPoorPascal& pp, Args a) { pp.Sleep(Low32(a, 0)); }},
      {"procedure Pause;Index $0003;", [](TPoorPascal& pp, Args) { pp.Pause(); }},
      {"function Copy(S:String;Start,Length:Integer):String;Index $1001;",
       [](TPoorPascal&, Args a) { return Copy(Text(a, 0), Low32(a, 1), Low32(a, 2)); }},
      {"function Delete(S:String;Index,Count:Integer):String;Index $1002;",
       [](TPoorPascal&, Args a) { return Delete(Text(a, 0), Low32(a, 1), Low32(a, 2)); }},
      {"function InputBox(ACaption,APrompt,ADefault:String):String;Index $1003;",
       [](TPoorPascal& pp, Args a) {
         // Without an input box the script gets its default text, the same answer as a cancelled
         // one.
         if (!pp.platform.input_box) return Text(a, 2);
         return pp.platform.input_box(Text(a, 0), Text(a, 1), Text(a, 2));
       }},
      {"function Insert(Source:String;S:String;Index:Integer):String;Index $1004;",
       [](TPoorPascal& pp, Args a) {
         // Checked on the sum of both lengths before the joined string is built.
         pp.CheckLength(Text(a, 0).size() + Text(a, 1).size());
         return Insert(Text(a, 0), Text(a, 1), Low32(a, 2));
       }},
      {"function IntToStr(Value:Integer):String;Index $1005;",
       [](TPoorPascal&, Args a) { return std::to_string(Int(a, 0)); }},
      {"function LowerCase(S:String):String;Index $1006;",
       [](TPoorPascal&, Args a) { return SjisToLower(Text(a, 0)); }},
      {"function Trim(S:String):String;Index $1007;",
       [](TPoorPascal&, Args a) { return TrimRightBlanks(TrimLeftBlanks(Text(a, 0))); }},
      {"function TrimLeft(S:String):String;Index $1008;",
       [](TPoorPascal&, Args a) { return TrimLeftBlanks(Text(a, 0)); }},
      {"function TrimRight(S:String):String;Index $1009;",
       [](TPoorPascal&, Args a) { return TrimRightBlanks(Text(a, 0)); }},
      {"function UpperCase(S:String):String;Index $100A;",
       [](TPoorPascal&, Args a) { return SjisToUpper(Text(a, 0)); }},
      {"function FloatToStr(Value:Real):String;Index $100B;",
       [](TPoorPascal&, Args a) { return FloatToText(Real(a, 0)); }},
      {"function CompareStr(S1,S2:String):Integer;Index $2001;",
       [](TPoorPascal&, Args a) { return CompareStrLocale(Text(a, 0), Text(a, 1)); }},
      {"function Exec(Path,CmdLine:String;Wait:Integer):Integer;Index $2002;",
       [](TPoorPascal& pp, Args a) -> std::int64_t {
         if (!pp.platform.exec) return 0;
         // Only -1, the script's True, asks to wait; other non-zero values do not.
         return pp.platform.exec(Text(a, 0), Text(a, 1), Int(a, 2) == -1);
       }},
      {"function Length(S:String):Integer;Index $2003;",
       [](TPoorPascal&, Args a) { return static_cast<std::int64_t>(Text(a, 0).size()); }},
      {"function MessageBox(Text,Caption:String;Flags:Integer):Integer;Index $2004;",
       [](TPoorPascal& pp, Args a) -> std::int64_t {
         if (!pp.platform.message_box) return 1;
         return pp.platform.message_box(Text(a, 0), Text(a, 1), Low32(a, 2));
       }},
      {"function Pos(Substr:String;S:String): Integer;Index $2005;",
       [](TPoorPascal&, Args a) { return Pos(Text(a, 0), Text(a, 1)); }},
      {"function Shell(Path,CmdLine:String):Integer;Index $2006;",
       [](TPoorPascal& pp, Args a) -> std::int64_t {
         if (!pp.platform.shell) return 0;
         return pp.platform.shell(Text(a, 0), Text(a, 1));
       }},
      {"function StrToInt(S: String):Integer;Index $2007;",
       [](TPoorPascal&, Args a) { return ParseIntegerText(Text(a, 0)).value_or(0); }},
      {"function IsDefine(S:String):Integer;Index $2008;",
       [](TPoorPascal& pp, Args a) { return IsDefine(pp, Text(a, 0)); }},
      {"function Trunc(X:Real):Integer;Index $2009;",
       [](TPoorPascal&, Args a) { return TruncateToInteger(Real(a, 0)); }},
      {"function Round(X:Real):Integer;Index $200A;",
       [](TPoorPascal&, Args a) { return Round(Real(a, 0)); }},
      {"function Frac(X:Real):Real;Index $3001;",
       [](TPoorPascal&, Args a) { return Real(a, 0) - std::trunc(Real(a, 0)); }},
      {"function Int(X:Real):Real;Index $3002;",
       [](TPoorPascal&, Args a) { return std::trunc(Real(a, 0)); }},
      {"function StrToFloat(S:String):Real;Index $3003;",
       [](TPoorPascal&, Args a) { return ParseRealText(Text(a, 0)).value_or(0.0); }},
  };
};

// Both checks run at compile time, so a wrong entry stops the build instead of failing in a
// script.
static_assert(HandlersFitDeclarations(BuiltInTable::kRoutines),
              "a handler is not of its prototype's kind");
static_assert(IndexesDistinctPerKind(BuiltInTable::kRoutines),
              "a prototype has no Index, or one that another of its kind has");

// The table is static, so the span and pointers to its entries stay good for the whole run of the
// program.
std::span<const BuiltInRoutine> BuiltInRoutines() { return BuiltInTable::kRoutines; }

TPoorPascal::TPoorPascal() {
  // True has all bits set, so the bitwise operators also serve as logical ones: the complement of
  // -1 is 0, and the other way round.
  AddIntVar("True", true, -1);
  AddIntVar("False", true, 0);
  AddStrVar("Nil", "", true);
}

void TPoorPascal::EnterBuiltInRoutines() const {
  // Set before the loop, so the flag already holds while the routines are being entered.
  built_in_routines_entered_ = true;
  // Only the routine tables and their generation change, as construction would have changed
  // them; no interpreter is ever made const.
  auto& self = const_cast<TPoorPascal&>(*this);
  for (const BuiltInRoutine& routine : BuiltInRoutines()) {
    // The address is that of the table's own entry, as the loop takes it by reference; a loop over
    // copies would leave a dangling pointer.
    self.EnterRoutine(routine.declaration, &routine);
  }
}

void TPoorPascal::ProcessMessages() {
  if (platform.process_messages) platform.process_messages();
}

// Never sleeps past the script's time limit: asked for 5000 ms with 1200 ms left, it sleeps 1200
// ms and then fails. Without a limit, the whole time is slept.
void TPoorPascal::Sleep(std::int32_t ms) {
  bool past_limit = false;
  if (time_limit_.count() > 0) {
    const auto left =
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline_ - std::chrono::steady_clock::now())
                                      .count());
    past_limit = ms > left;
    // The cast cannot lose anything: `left` is at least 0 and below `ms` here.
    if (past_limit) ms = static_cast<std::int32_t>(left);
  }
  // The platform's sleep is called for zero and negative times as well; only the fallback below
  // skips them.
  if (platform.sleep) {
    platform.sleep(ms);
  } else if (ms > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  // Fails outright rather than asking the clock: `left` was rounded down to whole milliseconds, so
  // the sleep may end just short of the deadline.
  if (past_limit) FailTimeLimit();
  CheckTime();
}

void TPoorPascal::Pause() {
  // Set before PauseProc is called, so that a pause cleared from inside it ends at once.
  pause_ = true;
  if (PauseProc) PauseProc();
  if (platform.wait_until) {
    // The time limit ends the wait too, and CheckTime then deals with it; otherwise a pause nobody
    // clears would hold the script for good.
    platform.wait_until([this] { return !pause_ || TimeIsUp(); });
    CheckTime();
    return;
  }
  // Without a platform wait, the flag is polled about every 10 ms, with messages processed in
  // between so that something can clear it.
  while (pause_) {
    ProcessMessages();
    if (!platform.process_messages) break;  // nothing could ever clear it
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace tovi::script
