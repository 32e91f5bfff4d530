// The library's routines and objects, one table entry each: a routine's prototype and its
// handler, an object's name and its read and write. The declarations and the dispatch are both
// made from these tables; a routine's Index is read from its prototype while this compiles.

#include <algorithm>
#include <array>
#include <span>

#include "host/script_host.h"
#include "script/routine_table.h"
#include "text/code_page.h"
#include "text/jconvert.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {

namespace {

using script::ArgumentList;
using script::RoutineKind;

struct Constant {
  const char* name;
  std::int64_t value;
};
// The di values equal kDiInterval and kDiClock of ScheduleKind and have to stay equal to them. The
// dw values are single bits, so a script adds days together: dwMon + dwWed is 5. dwAll is 0
// because schedule_days uses 0 for every day.
constexpr Constant kConstants[] = {
    {"Navi_Sys", 0},   {"Navi_Err", 255}, {"Navi_Msg", 0xFF0000}, {"Navi_ServerAction", 0x8000},
    {"diInterval", 1}, {"diClock", 2},    {"dwAll", 0},           {"dwMon", 1},
    {"dwTue", 2},      {"dwWed", 4},      {"dwThu", 8},           {"dwFri", 16},
    {"dwSat", 32},     {"dwSun", 64},     {"mf_DeleteSpace", 1},  {"mf_ExtractTableData", 2},
};

// Integer arguments are used as 32-bit values; one outside that range ends the run.
std::int32_t Int32(std::int64_t value) {
  // The test has to come before the cast. A value such as 4294967295 would otherwise turn into -1,
  // which several handlers below take as true.
  if (value < INT32_MIN || value > INT32_MAX) throw script::ScriptError(Sjis("範囲チェックエラー"));
  return static_cast<std::int32_t>(value);
}

// One call of a routine: its arguments by position, and the code it reports (0: success).
struct LibraryCall {
  // Lives for one handler call only: host and args are references to what the On... method
  // received, and err_cd starts at 0, so a handler that does not touch it reports success.
  ScriptHost& host;
  const ArgumentList& args;
  std::int32_t err_cd = 0;

  // Neither accessor looks at the argument's kind. The position and the choice of Text or Int have
  // to follow the parameter order of the routine's prototype, counted from 0.
  const std::string& Text(std::size_t i) const { return args[i].second.text_value; }
  std::int32_t Int(std::size_t i) const { return Int32(args[i].second.int_value); }
};

using LibraryRoutine = script::RoutineTableEntry<LibraryCall&>;

// Objects are declared with their position in their table, counted from 1, as their index.
template <typename T>
struct LibraryObject {
  // Plain function pointers, so the handlers in the tables cannot capture anything and get all
  // their state through host. Access calls them without a null test; an object that ignores
  // assignments therefore still needs a write handler.
  const char* name;
  void (*read)(ScriptHost& host, T& value);
  void (*write)(ScriptHost& host, const T& value);
};

}  // namespace

// A friend of ScriptHost, so that the handlers reach its parts, its editor and its helpers.
struct HostLibrary {
  using Call = LibraryCall;
  using Routine = LibraryRoutine;
  template <typename T>
  using Object = LibraryObject<T>;

  // In the order the prototypes are declared.
  static constexpr Routine kRoutines[] = {
      {"procedure print ( S: String ) ; Index 1;",
       [](Call& c) {
         // Silent in trial mode, so that the repeated prefix runs of LocateScriptError do not
         // print the same text again for each prefix.
         if (!c.host.parts_.context.trial_mode) c.host.parts_.debug.Add(c.Text(0));
       }},
      {"procedure cls ; index 2;", [](Call& c) { c.host.parts_.debug.Clear(); }},
      {"procedure NaviMsg( Msg : String ; Err : Integer ; MsgColor : Integer); index 3;",
       [](Call& c) {
         // Script truth values arrive as integers: -1 is true and anything else, 1 included,
         // counts as false. MailFilterFlag and MakeMailDetailFlag follow the same rule, and
         // MenuCheck returns its answer that way.
         c.host.parts_.monitor.AddText(c.Text(0), c.Int(1) == -1,
                                       static_cast<NaviColour>(c.Int(2)));
       }},
      {"procedure WriteDocument ( S : String ; Index : Integer ) ; Index 4;",
       [](Call& c) { c.host.editor_.WriteDocument(c.Text(0), c.Int(1)); }},
      {"procedure Replace ( BeforeString , AfterString : String ) ; Index 5;",
       [](Call& c) { c.host.editor_.Replace(c.Text(0), c.Text(1), false); }},
      {"procedure ReplaceAll ( BeforeString , AfterString : String ) ; Index 6;",
       [](Call& c) { c.host.editor_.Replace(c.Text(0), c.Text(1), true); }},
      {"procedure DeleteLine ( Index : Integer ) ; Index 7;",
       [](Call& c) { c.host.editor_.DeleteLine(c.Int(0)); }},
      {"procedure DeleteLines ( Index,Count : Integer ) ; Index 8;",
       [](Call& c) { c.host.editor_.DeleteLines(c.Int(0), c.Int(1)); }},
      {"procedure Title ( S : String ) ; Index 9;",
       [](Call& c) { c.host.parts_.context.title = c.Text(0); }},
      {"procedure Memo ( S : String ) ; Index 10;",
       [](Call& c) { c.host.parts_.context.memo = c.Text(0); }},
      {"procedure DefaultInterval ( K , Time , Schedule : Integer ) ; Index 11;",
       [](Call& c) { c.host.DefaultInterval(c.Int(0), c.Int(1), c.Int(2), c.err_cd); }},
      {"procedure FullToHalf ( Index : Integer ) ; Index 12;",
       [](Call& c) { c.host.editor_.FullToHalfLine(c.Int(0)); }},
      {"procedure MailFilterFlag ( Flag : Integer ) ; Index 13;",
       [](Call& c) { c.host.parts_.current.switches.mail_filter_flag = c.Int(0) == -1; }},
      {"procedure MakeMailDetailFlag ( Flag : Integer ) ; Index 14;",
       [](Call& c) { c.host.parts_.current.switches.detail_flag = c.Int(0) == -1; }},
      {"procedure Register ( Cmd : String ) ; Index 15;",
       [](Call& c) {
         // Outside a registration run the call has no effect, so a script may keep its Register
         // line in ordinary runs without changing the item's menu command.
         if (c.host.parts_.context.registration_run)
           c.host.parts_.current.switches.menu_command = c.Text(0);
       }},
      {"procedure Navigate ( URL : String ) ; Index 16;",
       [](Call& c) { c.host.Navigate(c.Text(0)); }},
      {"procedure ip ( i : integer ) ; index 17;",
       [](Call& c) { c.host.parts_.debug.Add(std::to_string(c.Int(0))); }},
      {"procedure SetKPXOption ( Option : String ) ; Index 18;",
       [](Call& c) {
         c.host.parts_.context.script_option = c.Text(0);
         // The option text is stored whole in either case; a workshop run also gets it split at
         // the commas, so "A,B,C" gives three items that replace the earlier ones.
         if (c.host.parts_.context.workshop_run)
           c.host.parts_.context.workshop.option_items = OptionItems(c.Text(0));
       }},
      {"procedure Clip ( Sx , Ex : String; Six , Eix : Integer ) ; Index 19;",
       [](Call& c) {
         // The editor's return value goes into err_cd, which OnProc passes on to its caller.
         // Nonzero values are HostErrorCode numbers such as kErrClip (102). Clip and ClipNext
         // share one editor method and differ only in the last argument.
         c.err_cd = c.host.editor_.Clip(c.Text(0), c.Text(1), c.Int(2), c.Int(3), false);
       }},
      {"procedure ClipNext ( Sx , Ex : String; Six , Eix : Integer ) ; Index 20;",
       [](Call& c) {
         c.err_cd = c.host.editor_.Clip(c.Text(0), c.Text(1), c.Int(2), c.Int(3), true);
       }},
      {"procedure DeleteFromTop ( S : String ; Offset : Integer ) ;Index 21;",
       [](Call& c) { c.err_cd = c.host.editor_.DeleteFromTop(c.Text(0), c.Int(1)); }},
      {"procedure DeleteToBottom ( S : String ; Offset : Integer ) ;Index 22;",
       [](Call& c) { c.err_cd = c.host.editor_.DeleteToBottom(c.Text(0), c.Int(1)); }},
      {"procedure Category ( S : String ) ;Index 23;",
       [](Call& c) { c.host.parts_.context.category = c.Text(0); }},
      {"procedure Navigate2 ( URL : String ) ; Index 24;",
       [](Call& c) {
         // Has to be cleared before the call, so that Navigate runs with the flag off; otherwise
         // this does the same as the Navigate routine. The flag is not set again here and stays
         // false after the call.
         c.host.parts_.context.diff_on_navigate = false;
         c.host.Navigate(c.Text(0));
       }},
      {"procedure ChangeMailAddress ( EMail : String ) ; Index 25;",
       [](Call& c) { c.host.parts_.current.mail.forced_address = c.Text(0); }},
      {"procedure ChangeChr ( BeforeString , AfterString : String ; Line : Integer ) ; Index 26;",
       [](Call& c) { c.err_cd = c.host.editor_.ChangeChr(c.Text(0), c.Text(1), c.Int(2), false); }},
      {"procedure ChangeChrAll ( BeforeString , AfterString : String ; Line : Integer ) ; Index "
       "27;",
       [](Call& c) { c.err_cd = c.host.editor_.ChangeChr(c.Text(0), c.Text(1), c.Int(2), true); }},
      {"procedure DeleteToNull ( S : String ; Offset : Integer ) ;Index 28;",
       [](Call& c) { c.err_cd = c.host.editor_.DeleteToNull(c.Text(0), c.Int(1)); }},
      {"procedure DisableMailFilter ( FilterIndex : Integer ) ; Index 29;",
       [](Call& c) {
         // The number is range-checked by Int and then kept as decimal text, so 3 is stored as
         // "3". Naming the same filter twice adds it twice.
         c.host.parts_.current.switches.disabled_filters.push_back(std::to_string(c.Int(0)));
       }},
      {"procedure Extract ( S : String ; StartOffset , EndOffset , Count ,Flag : Integer) ; Index "
       "30;",
       [](Call& c) {
         c.err_cd = c.host.editor_.Extract(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4));
       }},
      {"procedure DeleteBetweenBranket ( Bra1,Bra2,DelStr : String ) ; Index 31;",
       [](Call& c) {
         c.err_cd = c.host.editor_.DeleteBetweenBranket(c.Text(0), c.Text(1), c.Text(2));
       }},
      {"procedure DeleteBetweenBranketAll ( Bra1,Bra2,DelStr : String ) ; Index 32;",
       [](Call& c) {
         c.err_cd = c.host.editor_.DeleteBetweenBranketAll(c.Text(0), c.Text(1), c.Text(2));
       }},
      {"function ReadDocument ( ix : Integer ) : String ; Index 1;",
       [](Call& c) { return c.host.editor_.ReadDocument(c.Int(0)); }},
      {"function URLEncode ( S : String ) : String; Index 2;",
       [](Call& c) { return UrlEncodeBytes(c.Text(0)); }},
      {"function URLEncodeByEUC ( S : String ) : String; Index 3;",
       [](Call& c) { return UrlEncodeBytes(ConvertCode(c.Text(0), kcEuc)); }},
      {"function MenuArg ( ix : Integer ) : String; Index 4;",
       [](Call& c) {
         const std::int32_t ix = c.Int(0);
         // Valid positions are 0 to 10. With the menu option "a b", MenuArg(0) gives "a b",
         // MenuArg(1) gives "a", MenuArg(2) gives "b" and MenuArg(3) an empty string; -1 or 11
         // ends the run with a range error instead of reading outside the array.
         if (ix < 0 || ix >= ScriptContext::kMenuArgs)
           throw script::ScriptError(Sjis("範囲チェックエラー"));
         return c.host.parts_.context.menu_args[static_cast<std::size_t>(ix)];
       }},
      {"function LineSearch ( S : String ) : Integer; Index 1;",
       [](Call& c) -> std::int64_t { return c.host.editor_.LineSearch(c.Text(0)); }},
      {"function NextSearch ( S : String ) : Integer; Index 2;",
       [](Call& c) -> std::int64_t { return c.host.editor_.NextSearch(c.Text(0)); }},
      {"function MenuCheck ( Menu : String ) : Integer; Index 3;",
       [](Call& c) -> std::int64_t {
         // Both sides are upper-cased, so case does not matter, but the whole text has to match.
         // The result is -1 for a match and 0 otherwise.
         return SjisToUpper(c.host.MenuCommandForRun()) == SjisToUpper(c.Text(0)) ? -1 : 0;
       }},
  };
  // OnProc, OnStrFunc and OnIntFunc each call one particular handler member without testing it, so
  // a handler paired with a prototype of another kind has to stop the build here.
  static_assert(script::HandlersFitDeclarations(kRoutines),
                "a handler is not of its prototype's kind");
  // Indexes need to differ only within a kind: print, ReadDocument and LineSearch all have Index 1
  // and land in different slot tables. Two equal ones of the same kind would make the later entry
  // replace the earlier one in kSlotsOf.
  static_assert(script::IndexesDistinctPerKind(kRoutines),
                "a prototype has no Index, or one that another of its kind has");

  // The routines of one kind by their Index; empty slots are Indexes nothing declares.
  static constexpr std::size_t kSlots = [] {
    // The maximum is taken over all kinds, so the three slot tables have one size. The highest
    // Index here is 32, which gives 33 slots with slot 0 left empty. A new routine with a higher
    // Index enlarges the tables by itself.
    std::int32_t highest = 0;
    for (const Routine& routine : kRoutines)
      highest = std::max(highest, script::IndexOfPrototype(routine.declaration));
    return static_cast<std::size_t>(highest) + 1;
  }();
  using Slots = std::array<const Routine*, kSlots>;
  static constexpr auto kSlotsOf = [](RoutineKind kind) {
    // Value-initialised, so each slot without a routine of this kind holds a null pointer. The
    // others point into kRoutines itself; nothing is copied.
    Slots slots{};
    for (const Routine& routine : kRoutines) {
      if (routine.kind() == kind) slots[script::IndexOfPrototype(routine.declaration)] = &routine;
    }
    return slots;
  };
  // Built at compile time, so a call needs only an array access. The function tables are sparse:
  // kStrFunctions fills slots 1 to 4 and kIntFunctions slots 1 to 3.
  static constexpr Slots kProcedures = kSlotsOf(RoutineKind::kProcedure);
  static constexpr Slots kStrFunctions = kSlotsOf(RoutineKind::kStrFunction);
  static constexpr Slots kIntFunctions = kSlotsOf(RoutineKind::kIntFunction);

  // Gives null both for an index outside the table and for an empty slot. In kIntFunctions, 9 is
  // inside the table but empty, while 33 is past its end; callers need just the one null test.
  static const Routine* Find(const Slots& slots, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= slots.size()) return nullptr;
    return slots[static_cast<std::size_t>(index)];
  }

  // An entry's place is its index, and DeclareLibrary and FindObject both count from this order,
  // so entries can be moved without renumbering. For the objects that test InWorkshop, a workshop
  // read takes the test input while a write still goes to the item or context, so there a script
  // does not read back what it assigned.
  static constexpr Object<std::string> kStrObjects[] = {
      {"MailAddress",
       [](ScriptHost& h, std::string& v) {
         v = h.InWorkshop() ? h.parts_.context.workshop.sender_address
                            : h.parts_.current.mail.sender_address;
       },
       [](ScriptHost& h, const std::string& v) { h.parts_.current.mail.sender_address = v; }},
      {"PersonName",
       [](ScriptHost& h, std::string& v) {
         v = h.InWorkshop() ? h.parts_.context.workshop.sender_name
                            : h.parts_.current.mail.sender_name;
       },
       [](ScriptHost& h, const std::string& v) { h.parts_.current.mail.sender_name = v; }},
      {"MailSubject",
       [](ScriptHost& h, std::string& v) {
         v = h.InWorkshop() ? h.parts_.context.workshop.subject : h.parts_.current.mail.subject;
       },
       [](ScriptHost& h, const std::string& v) { h.parts_.current.mail.subject = v; }},
      {"Document", [](ScriptHost& h, std::string& v) { v = h.parts_.document.Text(); },
       [](ScriptHost& h, const std::string& v) {
         // In trial mode an assignment to Document is dropped without an error; reading it works
         // as usual.
         if (!h.parts_.context.trial_mode) h.parts_.document.SetText(v);
       }},
      {"WebURL",
       [](ScriptHost& h, std::string& v) {
         v = h.InWorkshop() ? h.parts_.context.workshop.url : h.parts_.current.web_url;
       },
       [](ScriptHost& h, const std::string& v) { h.parts_.current.web_url = v; }},
      {"WebTitle",
       [](ScriptHost& h, std::string& v) {
         v = h.InWorkshop() ? h.parts_.context.workshop.title : h.parts_.current.web_title;
       },
       [](ScriptHost& h, const std::string& v) { h.parts_.current.web_title = v; }},
      {"Menu",
       [](ScriptHost& h, std::string& v) {
         // The workshop has a single input for command and option, split again at each read: "list
         // abc" gives "list" for Menu and "abc" for MenuOption. With no command word, Menu reads
         // as the placeholder text SplitMenuCall puts in.
         v = h.InWorkshop() ? SplitMenuCall(h.parts_.context.workshop.menu).command
                            : h.parts_.current.switches.menu_command;
       },
       [](ScriptHost& h, const std::string& v) { h.parts_.current.switches.menu_command = v; }},
      {"KPXOption",
       [](ScriptHost& h, std::string& v) {
         v = h.InWorkshop() ? h.parts_.context.workshop.option_text
                            : h.parts_.context.script_option;
       },
       [](ScriptHost& h, const std::string& v) { h.parts_.context.script_option = v; }},
      {"MenuOption",
       [](ScriptHost& h, std::string& v) {
         v = h.InWorkshop() ? SplitMenuCall(h.parts_.context.workshop.menu).option
                            : h.parts_.current.switches.menu_option;
       },
       [](ScriptHost& h, const std::string& v) { h.parts_.current.switches.menu_option = v; }},
      {"CR", [](ScriptHost&, std::string& v) { v = "\r"; },
       [](ScriptHost& h, const std::string&) {
         // The assigned value is not stored anywhere, so CR goes on reading as "\r"; LF below is
         // handled the same way.
         h.WarnKpx(
             Sjis("定数CRには値を代入できません。システムの改行コードとして予約されています"));
       }},
      {"LF", [](ScriptHost&, std::string& v) { v = "\n"; },
       [](ScriptHost& h, const std::string&) {
         h.WarnKpx(
             Sjis("定数LFには値を代入できません。システムの改行コードとして予約されています"));
       }},
      {"GetRunningTimeStr",
       [](ScriptHost& h, std::string& v) {
         // A text assigned by a script takes precedence over the measured time. Assigning an empty
         // string brings the measured time back.
         const std::string& shown = h.parts_.context.shown_running_time;
         v = shown.empty() ? h.parts_.running_time.Text() : shown;
       },
       [](ScriptHost& h, const std::string& v) { h.parts_.context.shown_running_time = v; }},
      {"ForceDeletedList",
       [](ScriptHost& h, std::string& v) { v = JoinLines(h.parts_.forced_deleted.lines()); },
       [](ScriptHost& h, const std::string&) { h.parts_.forced_deleted.Clear(); }},
  };
  // Numbered from 1 on its own, apart from the string objects. Writing DocumentCount does nothing
  // and reports no error, while the mail counts accept only 32-bit values and end the run on
  // anything larger.
  static constexpr Object<std::int64_t> kIntObjects[] = {
      {"DocumentCount",
       [](ScriptHost& h, std::int64_t& v) {
         v = static_cast<std::int64_t>(h.parts_.document.Count());
       },
       [](ScriptHost&, const std::int64_t&) {}},
      {"MailCount_Send", [](ScriptHost& h, std::int64_t& v) { v = h.parts_.state.mail_count_send; },
       [](ScriptHost& h, const std::int64_t& v) { h.parts_.state.mail_count_send = Int32(v); }},
      {"MailCount_Recv", [](ScriptHost& h, std::int64_t& v) { v = h.parts_.state.mail_count_recv; },
       [](ScriptHost& h, const std::int64_t& v) { h.parts_.state.mail_count_recv = Int32(v); }},
      {"MailCount_ForceDelete",
       [](ScriptHost& h, std::int64_t& v) { v = h.parts_.state.mail_count_force_delete; },
       [](ScriptHost& h, const std::int64_t& v) {
         h.parts_.state.mail_count_force_delete = Int32(v);
       }},
  };

  // Indexes start at 1, so 1 maps to objects[0]. With the four integer objects, 4 maps to
  // objects[3], while 0 and 5 give null. N comes from the array type, so the limit follows the
  // table when entries are added.
  template <typename T, std::size_t N>
  static const Object<T>* FindObject(const Object<T> (&objects)[N], std::int32_t index) {
    if (index < 1 || static_cast<std::size_t>(index) > N) return nullptr;
    return &objects[index - 1];
  }

  // Shared by OnStrObj and OnIntObj. Mode 0 reads into value; any other mode writes value to the
  // host. An unknown index sets err_cd to -1 and leaves value as it was. Object handlers have no
  // way to return a code, so they can fail only by throwing.
  template <typename T>
  static void Access(ScriptHost& host, const Object<T>* object, std::uint8_t mode,
                     std::int32_t& err_cd, T& value) {
    if (object == nullptr) {
      err_cd = -1;
      return;
    }
    err_cd = 0;
    if (mode == 0) {
      object->read(host, value);
    } else {
      object->write(host, value);
    }
  }
};

void ScriptHost::DeclareLibrary() {
  pp_.Define = {"Tovi", "version 1"};
  // Emptied first, so that declaring the library again does not list the prototypes twice.
  pp_.DeclarePrototype.clear();
  for (const HostLibrary::Routine& routine : HostLibrary::kRoutines)
    pp_.DeclarePrototype.emplace_back(routine.declaration);
  for (const Constant& constant : kConstants) pp_.AddIntVar(constant.name, true, constant.value);
  // Counts from 1 in table order and starts over for the integer objects. FindObject relies on
  // exactly this numbering; skipping an entry here would shift the later names onto the wrong
  // handlers.
  std::int32_t index = 1;
  for (const auto& object : HostLibrary::kStrObjects)
    pp_.AddStrObj(object.name, "", false, index++);
  index = 1;
  for (const auto& object : HostLibrary::kIntObjects) pp_.AddIntObj(object.name, false, 0, index++);
}

// An Index that no procedure declares gives -1, which differs from the positive HostErrorCode
// values. When a handler throws, for instance from Int32, the assignment to err_cd is not reached
// and the caller's value stays.
void ScriptHost::OnProc(std::int32_t index, const ArgumentList& args, std::int32_t& err_cd) {
  const HostLibrary::Routine* routine = HostLibrary::Find(HostLibrary::kProcedures, index);
  if (routine == nullptr) {
    err_cd = -1;
    return;
  }
  LibraryCall call{*this, args};
  routine->procedure(call);
  err_cd = call.err_cd;
}

void ScriptHost::OnStrFunc(std::int32_t index, const ArgumentList& args, std::int32_t& err_cd,
                           std::string& result) {
  const HostLibrary::Routine* routine = HostLibrary::Find(HostLibrary::kStrFunctions, index);
  if (routine == nullptr) {
    err_cd = -1;
    return;
  }
  // The string handlers report no code of their own, so err_cd becomes 0 once one returns. If one
  // throws, neither result nor err_cd is changed.
  LibraryCall call{*this, args};
  result = routine->str_function(call);
  err_cd = call.err_cd;
}

void ScriptHost::OnIntFunc(std::int32_t index, const ArgumentList& args, std::int32_t& err_cd,
                           std::int64_t& result) {
  const HostLibrary::Routine* routine = HostLibrary::Find(HostLibrary::kIntFunctions, index);
  if (routine == nullptr) {
    err_cd = -1;
    return;
  }
  // What an integer handler returns is the script's value, not an error code: the -1 of MenuCheck
  // goes into result while err_cd is 0.
  LibraryCall call{*this, args};
  result = routine->int_function(call);
  err_cd = call.err_cd;
}

void ScriptHost::OnStrObj(std::int32_t index, std::uint8_t mode, std::int32_t& err_cd,
                          std::string& value) {
  HostLibrary::Access(*this, HostLibrary::FindObject(HostLibrary::kStrObjects, index), mode, err_cd,
                      value);
}

void ScriptHost::OnIntObj(std::int32_t index, std::uint8_t mode, std::int32_t& err_cd,
                          std::int64_t& value) {
  HostLibrary::Access(*this, HostLibrary::FindObject(HostLibrary::kIntObjects, index), mode, err_cd,
                      value);
}

}  // namespace tovi
