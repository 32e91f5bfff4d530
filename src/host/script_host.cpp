/*
 * Connects a script interpreter to the program. The constructor declares the library and installs
 * callbacks, through which a running script's routine calls, object accesses, dialogs and program
 * starts reach this object. They share one ScriptContext, whose workshop_run flag decides, among
 * other things, whether a problem is reported as an error or passed over. Waits go through the
 * event loop, so messages are still handled and a stop request is noticed while a script is held
 * up.
 */
#include "host/script_host.h"

#include <cstdio>
#include <future>
#include <memory>

#include "settings/input_limits.h"
#include "text/sjis_literal.h"

namespace tovi {

namespace {

using script::ArgumentList;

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

// Only the low four bits choose the buttons; higher bits are ignored, so 0x24 counts as 4 and
// gives yes and no. The order matters, because MessageBox takes the first choice as its answer
// when there is no window.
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

// The editor's callback takes the address of the DebugOutput that parts refers to, not of the
// parameter, so it stays valid after the constructor returns.
ScriptHost::ScriptHost(script::TPoorPascal& interpreter, ScriptHostParts parts)
    : pp_(interpreter),
      parts_(parts),
      editor_(parts.document, parts.context,
              [debug = &parts.debug](const std::string& line) { debug->Add(line); }) {
  DeclareLibrary();
  AttachEvents();
}

// The callbacks hold a plain pointer to this host, so it must stay alive and in place for as long
// as the interpreter can call them.
void ScriptHost::AttachEvents() {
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
  // Pending events go first, so a stop they bring about is seen in the same call.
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
    // The wait is cut into slices of 100 ms so that ProcessMessages can ask for a stop between
    // them even when no event arrives. Only done ends the loop; a stop request alone does not.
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
  ApplyLimits();
}

// The settings are read again before each run, so a change takes effect with the next one. The
// interpreter's strings and the edited document get the same byte limit.
void ScriptHost::ApplyLimits() {
  const std::size_t bytes = ByteLimitSetting(parts_.settings, "MaxScriptBytes");
  pp_.set_string_limit(bytes);
  editor_.set_size_limit(bytes);
  // In the workshop the user watches the run and stops it with Escape; every other run is
  // unattended.
  pp_.set_time_limit(parts_.context.workshop_run ? std::chrono::seconds(0)
                                                 : ScriptTimeLimitSetting(parts_.settings));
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

// Outside the workshop the message stays as it was passed in and no error is flagged. In the
// workshop it is replaced even for a code without a text, which leaves it empty.
void ScriptHost::OnError(std::int32_t code, std::string& message) {
  if (!parts_.context.workshop_run) return;
  message = ErrorMessage(code);
  parts_.context.error_reported = true;
}

void ScriptHost::WarnKpx(const std::string& text) {
  parts_.debug.Add(Sjis("[KPXエラー]") + text);
  parts_.context.workshop_failed = true;
}

void ScriptHost::DefaultInterval(std::int32_t kind, std::int32_t time, std::int32_t days,
                                 std::int32_t& err_cd) {
  ScriptContext& context = parts_.context;
  // Above 100 an interval must be a multiple of 100: 30 and 200 pass, 130 is refused. An ordinary
  // run then silently keeps its earlier schedule; a workshop run stores the values and also gets
  // the error code.
  const bool refused = kind == kDiInterval && time > 100 && time % 100 != 0;
  if (refused && !context.workshop_run) return;
  context.schedule_kind = kind;
  context.schedule_time = time;
  context.schedule_days = days;
  if (refused) err_cd = kErrScheduleInterval;
}

std::string ScriptHost::MenuCommandForRun() {
  // The workshop's command is also written to the shared switches, so later readers of them see
  // the same command as the caller.
  if (parts_.context.workshop_run)
    parts_.current.switches.menu_command = SplitMenuCall(parts_.context.workshop.menu).command;
  return parts_.current.switches.menu_command;
}

void ScriptHost::Navigate(const std::string& url) {
  ScriptContext& context = parts_.context;
  // These tests come before the one for an empty URL, so a run that must not navigate gets no
  // warning either.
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
  // The flag is raised after this request was made, so it affects the next navigation; nothing
  // here lowers it again.
  if (page.ignored_stored_copy) context.diff_on_navigate = true;
  // A page that did not arrive leaves the loader's notice as its text, and the script goes on
  // with that, as the relay does; the loader has reported the failure.
  parts_.document.SetText(page.text);
  parts_.current.web_url = page.url;
  parts_.current.web_title = page.title;
}

bool ScriptHost::ProgramsAllowed() {
  const ScriptContext& context = parts_.context;
  // These refusals are silent; only the setting below leaves a line in the monitor. Callers may
  // use the launcher pointer without a test of their own once this method has returned true.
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
  constexpr Milliseconds kUntilTheProgramEnds = std::chrono::hours(24 * 365);
  // A promise cannot be copied, so it is shared. The background call holds its own share, which
  // keeps the promise alive through set_value even if get returns first.
  auto result = std::make_shared<std::promise<std::int64_t>>();
  std::future<std::int64_t> exit_code = result->get_future();
  const EventLoop::BackgroundCall call = parts_.loop.StartInBackground(
      [result, launcher = parts_.launcher, path, command_line, wait] {
        result->set_value(launcher->Run(path, command_line, wait));
      });
  // The wait pumps the loop, as every wait of the program does. An interrupted loop stops
  // pumping at once; the program is still waited for then, as a waiting Exec promises.
  parts_.loop.Await(call, kUntilTheProgramEnds);
  // This blocks until Run has returned, whatever ended Await; with wait false it is up to Run to
  // return early.
  return exit_code.get();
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
