// The built-in routines the interpreter carries out itself, chosen by their Index.

#include <cmath>
#include <thread>

#include "script/conversions.h"
#include "script/messages.h"
#include "script/poor_pascal.h"
#include "text/sjis.h"

namespace tovi::script {

namespace {

constexpr const char* kBuiltIns[] = {
    "procedure ProcessMessages;Index $0001;",
    "procedure Sleep(Milliseconds:Integer);Index $0002;",
    "procedure Pause;Index $0003;",
    "function Copy(S:String;Start,Length:Integer):String;Index $1001;",
    "function Delete(S:String;Index,Count:Integer):String;Index $1002;",
    "function InputBox(ACaption,APrompt,ADefault:String):String;Index $1003;",
    "function Insert(Source:String;S:String;Index:Integer):String;Index $1004;",
    "function IntToStr(Value:Integer):String;Index $1005;",
    "function LowerCase(S:String):String;Index $1006;",
    "function Trim(S:String):String;Index $1007;",
    "function TrimLeft(S:String):String;Index $1008;",
    "function TrimRight(S:String):String;Index $1009;",
    "function UpperCase(S:String):String;Index $100A;",
    "function FloatToStr(Value:Real):String;Index $100B;",
    "function CompareStr(S1,S2:String):Integer;Index $2001;",
    "function Exec(Path,CmdLine:String;Wait:Integer):Integer;Index $2002;",
    "function Length(S:String):Integer;Index $2003;",
    "function MessageBox(Text,Caption:String;Flags:Integer):Integer;Index $2004;",
    "function Pos(Substr:String;S:String): Integer;Index $2005;",
    "function Shell(Path,CmdLine:String):Integer;Index $2006;",
    "function StrToInt(S: String):Integer;Index $2007;",
    "function IsDefine(S:String):Integer;Index $2008;",
    "function Trunc(X:Real):Integer;Index $2009;",
    "function Round(X:Real):Integer;Index $200A;",
    "function Frac(X:Real):Real;Index $3001;",
    "function Int(X:Real):Real;Index $3002;",
    "function StrToFloat(S:String):Real;Index $3003;",
};

// Integer arguments of Copy, Delete, Insert, Sleep and MessageBox count through their low 32
// bits.
std::int32_t Low32(const ArgEntry& arg) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(arg.int_value));
}

const std::string& Text(const ArgumentList& args, std::size_t i) {
  return args[i].second.text_value;
}

std::string Copy(const std::string& s, std::int32_t start, std::int32_t length) {
  if (start < 1) start = 1;
  const auto from = static_cast<std::size_t>(start) - 1;
  if (from >= s.size() || length <= 0) return {};
  return s.substr(from, static_cast<std::size_t>(length));
}

std::string Delete(std::string s, std::int32_t index, std::int32_t count) {
  if (index < 1 || static_cast<std::size_t>(index) > s.size() || count <= 0) return s;
  s.erase(static_cast<std::size_t>(index) - 1, static_cast<std::size_t>(count));
  return s;
}

std::string Insert(const std::string& source, std::string s, std::int32_t index) {
  std::size_t at = index < 1 ? 0 : static_cast<std::size_t>(index) - 1;
  if (at > s.size()) at = s.size();
  s.insert(at, source);
  return s;
}

std::string TrimLeftBlanks(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32) ++i;
  return s.substr(i);
}

std::string TrimRightBlanks(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
  return s;
}

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// An approximation of the desktop's word order for the Japanese locale: letters compare
// without case first, and at the first difference in case alone the lower case comes first.
std::int64_t CompareStrLocale(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  int case_difference = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(FoldCase(a[i]));
    const auto cb = static_cast<unsigned char>(FoldCase(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (case_difference == 0 && a[i] != b[i]) case_difference = (a[i] >= 'a') ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return case_difference;
}

std::int64_t Round(double x) {
  return TruncateToInteger(std::nearbyint(x));  // the default rounding: halves to even
}

}  // namespace

TPoorPascal::TPoorPascal() {
  AddIntVar("True", true, -1);
  AddIntVar("False", true, 0);
  AddStrVar("Nil", "", true);
  for (const char* declaration : kBuiltIns) DeclareRoutine(declaration, true);
}

void TPoorPascal::ProcessMessages() {
  if (platform.process_messages) platform.process_messages();
}

void TPoorPascal::Pause() {
  pause_ = true;
  if (PauseProc) PauseProc();
  if (platform.wait_until) {
    platform.wait_until([this] { return !pause_; });
    return;
  }
  while (pause_) {
    ProcessMessages();
    if (!platform.process_messages) break;  // nothing could ever clear it
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void TPoorPascal::BuiltInProcedure(const RoutineEntry& routine, const ArgumentList& args,
                                   const std::string& token) {
  switch (routine.index) {
    case 0x0001: ProcessMessages(); return;
    case 0x0002: {
      const std::int32_t ms = Low32(args[0].second);
      if (platform.sleep) {
        platform.sleep(ms);
      } else if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      }
      return;
    }
    case 0x0003: Pause(); return;
    default: Fail(msg::UnknownBuiltinProc(), token);
  }
}

std::string TPoorPascal::BuiltInStrFunction(const RoutineEntry& routine,
                                            const ArgumentList& args, const std::string& token) {
  switch (routine.index) {
    case 0x1001: return Copy(Text(args, 0), Low32(args[1].second), Low32(args[2].second));
    case 0x1002: return Delete(Text(args, 0), Low32(args[1].second), Low32(args[2].second));
    case 0x1003:
      if (platform.input_box) return platform.input_box(Text(args, 0), Text(args, 1), Text(args, 2));
      return Text(args, 2);
    case 0x1004: return Insert(Text(args, 0), Text(args, 1), Low32(args[2].second));
    case 0x1005: return std::to_string(args[0].second.int_value);
    case 0x1006: return SjisToLower(Text(args, 0));
    case 0x1007: return TrimRightBlanks(TrimLeftBlanks(Text(args, 0)));
    case 0x1008: return TrimLeftBlanks(Text(args, 0));
    case 0x1009: return TrimRightBlanks(Text(args, 0));
    case 0x100A: return SjisToUpper(Text(args, 0));
    case 0x100B: return FloatToText(args[0].second.real_value);
    default: Fail(msg::UnknownBuiltinFunc(), token);
  }
}

std::int64_t TPoorPascal::BuiltInIntFunction(const RoutineEntry& routine,
                                             const ArgumentList& args, const std::string& token) {
  switch (routine.index) {
    case 0x2001: return CompareStrLocale(Text(args, 0), Text(args, 1));
    case 0x2002:
      if (!platform.exec) return 0;
      return platform.exec(Text(args, 0), Text(args, 1), args[2].second.int_value == -1);
    case 0x2003: return static_cast<std::int64_t>(Text(args, 0).size());
    case 0x2004:
      if (!platform.message_box) return 1;
      return platform.message_box(Text(args, 0), Text(args, 1), Low32(args[2].second));
    case 0x2005: {
      if (Text(args, 0).empty()) return 0;
      const std::size_t at = SjisFind(Text(args, 1), Text(args, 0));
      return at == std::string::npos ? 0 : static_cast<std::int64_t>(at) + 1;
    }
    case 0x2006:
      if (!platform.shell) return 0;
      return platform.shell(Text(args, 0), Text(args, 1));
    case 0x2007: return ParseIntegerText(Text(args, 0)).value_or(0);
    case 0x2008: {
      const std::string wanted = SjisToUpper(Text(args, 0));
      for (const std::string& line : Define) {
        if (SjisToUpper(line) == wanted) return -1;
      }
      return 0;
    }
    case 0x2009: return TruncateToInteger(args[0].second.real_value);
    case 0x200A: return Round(args[0].second.real_value);
    default: Fail(msg::UnknownBuiltinFunc(), token);
  }
}

double TPoorPascal::BuiltInRealFunction(const RoutineEntry& routine, const ArgumentList& args,
                                        const std::string& token) {
  const double x = args.empty() ? 0.0 : args[0].second.real_value;
  switch (routine.index) {
    case 0x3001: return x - std::trunc(x);
    case 0x3002: return std::trunc(x);
    case 0x3003: return ParseRealText(Text(args, 0)).value_or(0.0);
    default: Fail(msg::UnknownBuiltinFunc(), token);
  }
}

}  // namespace tovi::script
