#include "host/script_host.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "text/code_page.h"
#include "text/jconvert.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {

namespace {

using script::ArgumentList;

constexpr const char* kDeclarations[] = {
    "procedure print ( S: String ) ; Index 1;",
    "procedure cls ; index 2;",
    "procedure NaviMsg( Msg : String ; Err : Integer ; MsgColor : Integer); index 3;",
    "procedure WriteDocument ( S : String ; Index : Integer ) ; Index 4;",
    "procedure Replace ( BeforeString , AfterString : String ) ; Index 5;",
    "procedure ReplaceAll ( BeforeString , AfterString : String ) ; Index 6;",
    "procedure DeleteLine ( Index : Integer ) ; Index 7;",
    "procedure DeleteLines ( Index,Count : Integer ) ; Index 8;",
    "procedure Title ( S : String ) ; Index 9;",
    "procedure Memo ( S : String ) ; Index 10;",
    "procedure DefaultInterval ( K , Time , Schedule : Integer ) ; Index 11;",
    "procedure FullToHalf ( Index : Integer ) ; Index 12;",
    "procedure MailFilterFlag ( Flag : Integer ) ; Index 13;",
    "procedure MakeMailDetailFlag ( Flag : Integer ) ; Index 14;",
    "procedure Register ( Cmd : String ) ; Index 15;",
    "procedure Navigate ( URL : String ) ; Index 16;",
    "procedure ip ( i : integer ) ; index 17;",
    "procedure SetKPXOption ( Option : String ) ; Index 18;",
    "procedure Clip ( Sx , Ex : String; Six , Eix : Integer ) ; Index 19;",
    "procedure ClipNext ( Sx , Ex : String; Six , Eix : Integer ) ; Index 20;",
    "procedure DeleteFromTop ( S : String ; Offset : Integer ) ;Index 21;",
    "procedure DeleteToBottom ( S : String ; Offset : Integer ) ;Index 22;",
    "procedure Category ( S : String ) ;Index 23;",
    "procedure Navigate2 ( URL : String ) ; Index 24;",
    "procedure ChangeMailAddress ( EMail : String ) ; Index 25;",
    "procedure ChangeChr ( BeforeString , AfterString : String ; Line : Integer ) ; Index 26;",
    "procedure ChangeChrAll ( BeforeString , AfterString : String ; Line : Integer ) ; Index 27;",
    "procedure DeleteToNull ( S : String ; Offset : Integer ) ;Index 28;",
    "procedure DisableMailFilter ( FilterIndex : Integer ) ; Index 29;",
    "procedure Extract ( S : String ; StartOffset , EndOffset , Count ,Flag : Integer) ; Index 30;",
    "procedure DeleteBetweenBranket ( Bra1,Bra2,DelStr : String ) ; Index 31;",
    "procedure DeleteBetweenBranketAll ( Bra1,Bra2,DelStr : String ) ; Index 32;",
    "function ReadDocument ( ix : Integer ) : String ; Index 1;",
    "function URLEncode ( S : String ) : String; Index 2;",
    "function URLEncodeByEUC ( S : String ) : String; Index 3;",
    "function MenuArg ( ix : Integer ) : String; Index 4;",
    "function LineSearch ( S : String ) : Integer; Index 1;",
    "function NextSearch ( S : String ) : Integer; Index 2;",
    "function MenuCheck ( Menu : String ) : Integer; Index 3;",
};

struct Constant {
  const char* name;
  std::int64_t value;
};
constexpr Constant kConstants[] = {
    {"Navi_Sys", 0},   {"Navi_Err", 255},    {"Navi_Msg", 0xFF0000}, {"Navi_ServerAction", 0x8000},
    {"diInterval", 1}, {"diClock", 2},       {"dwAll", 0},           {"dwMon", 1},
    {"dwTue", 2},      {"dwWed", 4},         {"dwThu", 8},           {"dwFri", 16},
    {"dwSat", 32},     {"dwSun", 64},        {"mf_DeleteSpace", 1},  {"mf_ExtractTableData", 2},
};

constexpr const char* kStrObjects[] = {
    "MailAddress", "PersonName", "MailSubject", "Document",          "WebURL",
    "WebTitle",    "Menu",       "KPXOption",   "MenuOption",        "CR",
    "LF",          "GetRunningTimeStr",         "ForceDeletedList",
};
constexpr const char* kIntObjects[] = {"DocumentCount", "MailCount_Send", "MailCount_Recv",
                                       "MailCount_ForceDelete"};

enum StrObject {
  kMailAddress = 1, kPersonName, kMailSubject, kDocumentObj, kWebUrl, kWebTitle, kMenu,
  kKpxOption, kMenuOption, kCr, kLf, kRunningTime, kForceDeletedList
};
enum IntObject { kDocumentCount = 1, kMailCountSend, kMailCountRecv, kMailCountForceDelete };

const std::string& Text(const ArgumentList& args, std::size_t i) {
  return args[i].second.text_value;
}

// Integer arguments are used as 32-bit values; one outside that range ends the run.
std::int32_t Int32(std::int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) throw script::ScriptError(Sjis("範囲チェックエラー"));
  return static_cast<std::int32_t>(value);
}
std::int32_t Int(const ArgumentList& args, std::size_t i) {
  return Int32(args[i].second.int_value);
}

// The button codes of the desktop's message box.
std::int64_t ButtonCode(Choice choice) {
  switch (choice) {
    case Choice::kOk: return 1;
    case Choice::kCancel: return 2;
    case Choice::kAbort: return 3;
    case Choice::kRetry: return 4;
    case Choice::kIgnore: return 5;
    case Choice::kYes: return 6;
    case Choice::kNo: return 7;
  }
  return 1;
}

std::vector<Choice> ButtonsOf(std::int32_t flags) {
  switch (flags & 0xF) {
    case 1: return {Choice::kOk, Choice::kCancel};
    case 2: return {Choice::kAbort, Choice::kRetry, Choice::kIgnore};
    case 3: return {Choice::kYes, Choice::kNo, Choice::kCancel};
    case 4: return {Choice::kYes, Choice::kNo};
    case 5: return {Choice::kRetry, Choice::kCancel};
    default: return {Choice::kOk};
  }
}

}  // namespace

std::string UrlEncodeBytes(const std::string& s) {
  std::string out;
  char buffer[4];
  for (unsigned char c : s) {
    std::snprintf(buffer, sizeof buffer, "%X", c);
    out += '%';
    out += buffer;
  }
  return out;
}

ScriptHost::ScriptHost(script::TPoorPascal& interpreter, ScriptHostParts parts)
    : pp_(interpreter),
      parts_(parts),
      editor_(parts.document, parts.context,
              [debug = &parts.debug](const std::string& line) { debug->Add(line); }) {
  DeclareLibrary();
}

void ScriptHost::DeclareLibrary() {
  pp_.Define = {"Tovi", "version 1"};
  pp_.DeclarePrototype.assign(std::begin(kDeclarations), std::end(kDeclarations));
  for (const Constant& constant : kConstants) pp_.AddIntVar(constant.name, true, constant.value);
  std::int32_t index = 1;
  for (const char* name : kStrObjects) pp_.AddStrObj(name, "", false, index++);
  index = 1;
  for (const char* name : kIntObjects) pp_.AddIntObj(name, false, 0, index++);

  pp_.ProcParam = [this](const std::string&, std::int32_t index, const ArgumentList& args,
                         std::int32_t& err_cd) { OnProc(index, args, err_cd); };
  pp_.IntFuncParam = [this](const std::string&, std::int32_t index, const ArgumentList& args,
                            std::int32_t& err_cd, std::int64_t& result) {
    OnIntFunc(index, args, err_cd, result);
  };
  pp_.StrFuncParam = [this](const std::string&, std::int32_t index, const ArgumentList& args,
                            std::int32_t& err_cd, std::string& result) {
    OnStrFunc(index, args, err_cd, result);
  };
  pp_.RealFuncParam = [](const std::string&, std::int32_t, const ArgumentList&,
                         std::int32_t& err_cd, double&) { err_cd = 0; };
  pp_.StrObjParam = [this](const std::string&, std::int32_t index, std::uint8_t mode,
                           std::int32_t& err_cd, std::string& value) {
    OnStrObj(index, mode, err_cd, value);
  };
  pp_.IntObjParam = [this](const std::string&, std::int32_t index, std::uint8_t mode,
                           std::int32_t& err_cd, std::int64_t& value) {
    OnIntObj(index, mode, err_cd, value);
  };
  pp_.RealObjParam = [](const std::string&, std::int32_t, std::uint8_t, std::int32_t& err_cd,
                        double&) { err_cd = 0; };
  pp_.ErrorProc = [this](std::int32_t code, std::string& message) { OnError(code, message); };

  pp_.platform.process_messages = [this] { ProcessMessages(); };
  pp_.platform.wait_until = [this](const std::function<bool()>& done) { WaitUntil(done); };
  pp_.platform.input_box = [this](const std::string& caption, const std::string& prompt,
                                  const std::string& default_text) {
    return parts_.ui.InputBox(caption, prompt, default_text);
  };
  pp_.platform.message_box = [this](const std::string& text, const std::string& caption,
                                    std::int32_t flags) { return MessageBox(text, caption, flags); };
  pp_.platform.exec = [this](const std::string& path, const std::string& command_line,
                             bool wait) { return Exec(path, command_line, wait); };
  pp_.platform.shell = [this](const std::string& path, const std::string& parameters) {
    return Shell(path, parameters);
  };
}

void ScriptHost::ProcessMessages() {
  parts_.loop.ProcessPending();
  if (parts_.stop_requested && parts_.stop_requested()) {
    try {
      pp_.Stop();
    } catch (const script::ScriptError&) {
      // Stop reports "実行を中断しました" to whoever stopped; the run itself ends quietly.
    }
  }
}

void ScriptHost::WaitUntil(const std::function<bool()>& done) {
  while (!done()) {
    parts_.loop.PumpUntil(done, Milliseconds(100));
    ProcessMessages();
  }
}

void ScriptHost::PrepareRun() {
  ScriptContext& context = parts_.context;
  const std::string option = context.workshop_run
                                 ? SplitMenuCall(context.workshop.menu).option
                                 : parts_.current.switches.menu_option;
  BuildMenuArguments(context, option);
  context.title.clear();
  context.memo.clear();
  context.schedule_kind = kNoSchedule;
}

std::string ScriptHost::ErrorMessage(std::int32_t code) {
  switch (code) {
    case 100: return Sjis("diIntervalモードの時間指定は、30分または1時間以上の間隔で指定してください。");
    case 101: return Sjis("DeleteFromTopがオフセット値により実際には存在しない行を削除しようとしました。");
    case 102: return Sjis("Clipがオフセット値により実際には存在しない行を削除しようとしました。");
    case 103: return Sjis("ClipNextがオフセット値により実際には存在しない行を削除しようとしました。");
    case 104: return Sjis("ChangeChrの処理で文章の範囲を超えた行番号が指定されました");
    case 105: return Sjis("DeleteToNullがオフセット値により実際には存在しない行を削除しようとしました。");
    case 106: return Sjis("DeleteLinesByStringがオフセット値により実際には存在しない行を削除しようとしました。");
    case 107: return Sjis("DeleteBetweenBranketで削除する文字が見つかりません。");
    case 108: return Sjis("DeleteBetweenBranketで同じ行に開きカッコと閉じカッコが見つかりません。");
    case 109: return Sjis("DeleteBetweenBranketAllで削除する文字が見つかりません。");
    case 110: return Sjis("DeleteToBottomがオフセット値により実際には存在しない行を削除しようとしました。");
    default: return {};
  }
}

void ScriptHost::OnError(std::int32_t code, std::string& message) {
  if (!parts_.context.workshop_run) return;
  message = ErrorMessage(code);
  parts_.context.error_reported = true;
}

void ScriptHost::WarnKpx(const std::string& text) {
  parts_.debug.Add(Sjis("[KPXエラー]") + text);
  parts_.context.workshop_failed = true;
}

void ScriptHost::OnProc(std::int32_t index, const ArgumentList& args, std::int32_t& err_cd) {
  ScriptContext& context = parts_.context;
  ItemSwitches& switches = parts_.current.switches;
  err_cd = 0;
  switch (index) {
    case 1:
      if (!context.trial_mode) parts_.debug.Add(Text(args, 0));
      return;
    case 2: parts_.debug.Clear(); return;
    case 3:
      parts_.monitor.AddText(Text(args, 0), Int(args, 1) == -1,
                             static_cast<NaviColour>(Int(args, 2)));
      return;
    case 4: editor_.WriteDocument(Text(args, 0), Int(args, 1)); return;
    case 5: editor_.Replace(Text(args, 0), Text(args, 1), false); return;
    case 6: editor_.Replace(Text(args, 0), Text(args, 1), true); return;
    case 7: editor_.DeleteLine(Int(args, 0)); return;
    case 8: editor_.DeleteLines(Int(args, 0), Int(args, 1)); return;
    case 9: context.title = Text(args, 0); return;
    case 10: context.memo = Text(args, 0); return;
    case 11: DefaultInterval(Int(args, 0), Int(args, 1), Int(args, 2), err_cd); return;
    case 12: editor_.FullToHalfLine(Int(args, 0)); return;
    case 13: switches.mail_filter_flag = Int(args, 0) == -1; return;
    case 14: switches.detail_flag = Int(args, 0) == -1; return;
    case 15:
      if (context.registration_run) switches.menu_command = Text(args, 0);
      return;
    case 16: Navigate(Text(args, 0)); return;
    case 17: parts_.debug.Add(std::to_string(Int(args, 0))); return;
    case 18:
      context.script_option = Text(args, 0);
      if (context.workshop_run) context.workshop.option_items = OptionItems(Text(args, 0));
      return;
    case 19:
    case 20:
      err_cd = editor_.Clip(Text(args, 0), Text(args, 1), Int(args, 2), Int(args, 3), index == 20);
      return;
    case 21: err_cd = editor_.DeleteFromTop(Text(args, 0), Int(args, 1)); return;
    case 22: err_cd = editor_.DeleteToBottom(Text(args, 0), Int(args, 1)); return;
    case 23: context.category = Text(args, 0); return;
    case 24:
      context.diff_on_navigate = false;
      Navigate(Text(args, 0));
      return;
    case 25: parts_.current.mail.forced_address = Text(args, 0); return;
    case 26:
    case 27:
      err_cd = editor_.ChangeChr(Text(args, 0), Text(args, 1), Int(args, 2), index == 27);
      return;
    case 28: err_cd = editor_.DeleteToNull(Text(args, 0), Int(args, 1)); return;
    case 29: switches.disabled_filters.push_back(std::to_string(Int(args, 0))); return;
    case 30:
      err_cd = editor_.Extract(Text(args, 0), Int(args, 1), Int(args, 2), Int(args, 3),
                               Int(args, 4));
      return;
    case 31: err_cd = editor_.DeleteBetweenBranket(Text(args, 0), Text(args, 1), Text(args, 2)); return;
    case 32:
      err_cd = editor_.DeleteBetweenBranketAll(Text(args, 0), Text(args, 1), Text(args, 2));
      return;
    default: err_cd = -1; return;
  }
}

void ScriptHost::DefaultInterval(std::int32_t kind, std::int32_t time, std::int32_t days,
                                 std::int32_t& err_cd) {
  ScriptContext& context = parts_.context;
  const bool refused = kind == kDiInterval && time > 100 && time % 100 != 0;
  if (refused && !context.workshop_run) return;
  context.schedule_kind = kind;
  context.schedule_time = time;
  context.schedule_days = days;
  if (refused) err_cd = kErrScheduleInterval;
}

void ScriptHost::OnStrFunc(std::int32_t index, const ArgumentList& args, std::int32_t& err_cd,
                           std::string& result) {
  err_cd = 0;
  switch (index) {
    case 1: result = editor_.ReadDocument(Int(args, 0)); return;
    case 2: result = UrlEncodeBytes(Text(args, 0)); return;
    case 3: result = UrlEncodeBytes(ConvertCode(Text(args, 0), kcEuc)); return;
    case 4: {
      const std::int32_t ix = Int(args, 0);
      if (ix < 0 || ix >= ScriptContext::kMenuArgs)
        throw script::ScriptError(Sjis("範囲チェックエラー"));
      result = parts_.context.menu_args[static_cast<std::size_t>(ix)];
      return;
    }
    default: err_cd = -1; return;
  }
}

std::string ScriptHost::MenuCommandForRun() {
  if (parts_.context.workshop_run)
    parts_.current.switches.menu_command = SplitMenuCall(parts_.context.workshop.menu).command;
  return parts_.current.switches.menu_command;
}

void ScriptHost::OnIntFunc(std::int32_t index, const ArgumentList& args, std::int32_t& err_cd,
                           std::int64_t& result) {
  err_cd = 0;
  switch (index) {
    case 1: result = editor_.LineSearch(Text(args, 0)); return;
    case 2: result = editor_.NextSearch(Text(args, 0)); return;
    case 3:
      result = SjisToUpper(MenuCommandForRun()) == SjisToUpper(Text(args, 0)) ? -1 : 0;
      return;
    default: err_cd = -1; return;
  }
}

void ScriptHost::OnStrObj(std::int32_t index, std::uint8_t mode, std::int32_t& err_cd,
                          std::string& value) {
  ScriptContext& context = parts_.context;
  MailMessage& mail = parts_.current.mail;
  ItemSwitches& switches = parts_.current.switches;
  const bool workshop = context.workshop_run;
  err_cd = 0;
  if (mode == 0) {
    switch (index) {
      case kMailAddress: value = workshop ? context.workshop.sender_address : mail.sender_address; return;
      case kPersonName: value = workshop ? context.workshop.sender_name : mail.sender_name; return;
      case kMailSubject: value = workshop ? context.workshop.subject : mail.subject; return;
      case kDocumentObj: value = parts_.document.Text(); return;
      case kWebUrl: value = workshop ? context.workshop.url : parts_.current.web_url; return;
      case kWebTitle: value = workshop ? context.workshop.title : parts_.current.web_title; return;
      case kMenu:
        value = workshop ? SplitMenuCall(context.workshop.menu).command : switches.menu_command;
        return;
      case kKpxOption: value = workshop ? context.workshop.option_text : context.script_option; return;
      case kMenuOption:
        value = workshop ? SplitMenuCall(context.workshop.menu).option : switches.menu_option;
        return;
      case kCr: value = "\r"; return;
      case kLf: value = "\n"; return;
      case kRunningTime:
        value = context.shown_running_time.empty() ? parts_.running_time.Text()
                                                   : context.shown_running_time;
        return;
      case kForceDeletedList: value = JoinLines(parts_.forced_deleted.lines()); return;
      default: err_cd = -1; return;
    }
  }
  switch (index) {
    case kMailAddress: mail.sender_address = value; return;
    case kPersonName: mail.sender_name = value; return;
    case kMailSubject: mail.subject = value; return;
    case kDocumentObj:
      if (!context.trial_mode) parts_.document.SetText(value);
      return;
    case kWebUrl: parts_.current.web_url = value; return;
    case kWebTitle: parts_.current.web_title = value; return;
    case kMenu: switches.menu_command = value; return;
    case kKpxOption: context.script_option = value; return;
    case kMenuOption: switches.menu_option = value; return;
    case kCr:
      WarnKpx(Sjis("定数CRには値を代入できません。システムの改行コードとして予約されています"));
      return;
    case kLf:
      WarnKpx(Sjis("定数LFには値を代入できません。システムの改行コードとして予約されています"));
      return;
    case kRunningTime: context.shown_running_time = value; return;
    case kForceDeletedList: parts_.forced_deleted.Clear(); return;
    default: err_cd = -1; return;
  }
}

void ScriptHost::OnIntObj(std::int32_t index, std::uint8_t mode, std::int32_t& err_cd,
                          std::int64_t& value) {
  RelayState& state = parts_.state;
  err_cd = 0;
  if (mode == 0) {
    switch (index) {
      case kDocumentCount: value = static_cast<std::int64_t>(parts_.document.Count()); return;
      case kMailCountSend: value = state.mail_count_send; return;
      case kMailCountRecv: value = state.mail_count_recv; return;
      case kMailCountForceDelete: value = state.mail_count_force_delete; return;
      default: err_cd = -1; return;
    }
  }
  switch (index) {
    case kDocumentCount: return;
    case kMailCountSend: state.mail_count_send = Int32(value); return;
    case kMailCountRecv: state.mail_count_recv = Int32(value); return;
    case kMailCountForceDelete: state.mail_count_force_delete = Int32(value); return;
    default: err_cd = -1; return;
  }
}

void ScriptHost::Navigate(const std::string& url) {
  ScriptContext& context = parts_.context;
  if (context.navigation_suppressed || context.workshop_without_web) return;
  if (url.empty()) {
    WarnKpx(Sjis("URLが指定されていません"));
    return;
  }
  if (parts_.page_loader == nullptr) return;
  PageRequest request;
  request.url = url;
  request.difference_output = context.diff_on_navigate;
  const LoadedPage page = parts_.page_loader->LoadPage(request);
  if (page.ignored_stored_copy) context.diff_on_navigate = true;
  // A page that did not arrive leaves the loader's notice as its text, and the script goes on
  // with that, as the relay does; the loader has reported the failure.
  parts_.document.SetText(page.text);
  parts_.current.web_url = page.url;
  parts_.current.web_title = page.title;
}

bool ScriptHost::ProgramsAllowed() {
  const ScriptContext& context = parts_.context;
  if (context.registration_run || context.trial_mode || context.navigation_suppressed)
    return false;
  if (parts_.launcher == nullptr) return false;
  if (!parts_.settings.GetBool("AllowScriptPrograms")) {
    parts_.monitor.AddText(Sjis("スクリプトからのプログラムの起動は設定で許可されていません"), false,
                           NaviColour::kErr);
    return false;
  }
  return true;
}

std::int64_t ScriptHost::Exec(const std::string& path, const std::string& command_line,
                              bool wait) {
  if (!ProgramsAllowed()) return 0;
  struct Outcome {
    std::atomic<std::int64_t> result{0};
    std::atomic<bool> done{false};
  };
  auto outcome = std::make_shared<Outcome>();
  // The wait pumps the loop, as every wait of the program does; it has no time limit.
  parts_.loop.RunInBackground(
      [outcome, launcher = parts_.launcher, path, command_line, wait] {
        outcome->result = launcher->Run(path, command_line, wait);
        outcome->done = true;
      },
      Milliseconds(0));
  while (!outcome->done) {
    if (!parts_.loop.PumpUntil([&] { return outcome->done.load(); }, Milliseconds(100)) &&
        !outcome->done) {
      std::this_thread::sleep_for(Milliseconds(10));  // an interrupted loop returns at once
    }
  }
  return outcome->result;
}

std::int64_t ScriptHost::Shell(const std::string& path, const std::string& parameters) {
  if (!ProgramsAllowed()) return 2;
  return parts_.launcher->Open(path, parameters);
}

std::int64_t ScriptHost::MessageBox(const std::string& text, const std::string& caption,
                                    std::int32_t flags) {
  Question question;
  question.title = caption;
  question.text = text;
  question.choices = ButtonsOf(flags);
  // Without a window the script goes on as if the first button had been pressed.
  question.headless_answer = question.choices.front();
  return ButtonCode(parts_.ui.Ask(question));
}

}  // namespace tovi
