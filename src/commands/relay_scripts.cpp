/*
 * Owns the one interpreter with its document, context and host, and runs scripts from the workshop
 * on them. A workshop run goes through a check run on emptied inputs, a search for the error
 * position and then the real run, all on the same shared state, which is why flags and text are
 * reset between the stages. The busy mark and the interpreter's own running state keep a second
 * run out, and a stop request ends the whole sequence.
 */
#include "commands/relay_scripts.h"

#include "host/debug_output.h"
#include "host/error_locator.h"
#include "host/script_host.h"
#include "model/document.h"
#include "script/poor_pascal.h"
#include "text/forced_deletion.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {

// Members are built in declaration order: the interpreter, document, context and debug output come
// before the host, the host before the selection, and the selection before the registration that
// takes it. Reordering them would hand out references to objects not yet built.
struct RelayScripts::Parts {
  explicit Parts(const RelayScriptsFrame& frame)
      : forced_deleted(frame.forced_deleted ? *frame.forced_deleted : own_forced_deleted),
        host(interpreter, ScriptHostParts{frame, document, context, debug, forced_deleted,
                                          frame.page_loader, frame.launcher,
                                          [&state = frame.state] { return state.stop_requested; }}),
        selection(ScriptSelectionParts{frame.settings, frame.monitor, frame.current, context,
                                       document, interpreter, host, frame.script_dir}),
        registration(frame.script_dir, frame.settings, frame.ui, frame.monitor, selection),
        settings(frame.settings),
        current(frame.current),
        state(frame.state) {}

  WorkshopRunOutcome RunInWorkshop(const WorkshopRunRequest& request);
  // The check run on emptied debug inputs; they are put back however it ends.
  void CheckRun(const std::vector<std::string>& lines);

  script::TPoorPascal interpreter;
  Document document;
  ScriptContext context;
  DebugOutput debug;
  ForcedDeletionRecord own_forced_deleted;
  ForcedDeletionRecord& forced_deleted;
  ScriptHost host;
  ScriptSelection selection;
  ScriptRegistration registration;
  SettingsStore& settings;
  CurrentItem& current;
  RelayState& state;
  ErrorMarks marks;
  // Also tells StopRunningScript whether the running script belongs to the workshop or to the
  // relay.
  bool busy = false;
  // Escape during a workshop run ends the whole run, not only the one of its runs it hit.
  bool workshop_stopped = false;
};

namespace {

// Sets the busy mark and holds receive ticks back while the workshop's run lets messages
// through (the one interpreter cannot run a mail's scripts meanwhile); clears the mark and the
// workshop-run flag and lets receiving go on however the run ends.
class WorkshopRunScope {
 public:
  WorkshopRunScope(bool& busy, ScriptContext& context, RelayState& state)
      : busy_(busy), context_(context), state_(state), receive_allowed_(state.receive_allowed) {
    busy_ = true;
    state_.receive_allowed = false;
  }
  ~WorkshopRunScope() {
    busy_ = false;
    context_.workshop_run = false;
    context_.workshop_without_web = false;
    // Restores the value found at the start rather than setting true, so a hold that was already
    // in place stays.
    state_.receive_allowed = receive_allowed_;
  }
  WorkshopRunScope(const WorkshopRunScope&) = delete;
  WorkshopRunScope& operator=(const WorkshopRunScope&) = delete;

 private:
  bool& busy_;
  ScriptContext& context_;
  RelayState& state_;
  bool receive_allowed_;
};

}  // namespace

// With the inputs empty, no condition on sender or subject should match, so a forced address
// present afterwards was set unconditionally. That address and the schedule kind are cleared first
// because RunInWorkshop judges the script by them after the run.
void RelayScripts::Parts::CheckRun(const std::vector<std::string>& lines) {
  const WorkshopInputs remembered = context.workshop;
  context.workshop.sender_address.clear();
  context.workshop.sender_name.clear();
  context.workshop.subject.clear();
  context.workshop.url.clear();
  context.workshop.title.clear();
  context.workshop.menu.clear();
  current.mail.forced_address.clear();
  context.schedule_kind = kNoSchedule;
  try {
    selection.RunScript(lines);
  } catch (...) {
    // Any exception passes through here, so the user's debug inputs survive a failing script too.
    context.workshop = remembered;
    throw;
  }
  context.workshop = remembered;
}

// The outcome tells how far the run got: a refusal leaves `started` false, a stop seen between
// stages or a script error leaves `ran` false, and only a run that reaches the end fills in the
// result text. A stop gives no message.
WorkshopRunOutcome RelayScripts::Parts::RunInWorkshop(const WorkshopRunRequest& request) {
  WorkshopRunOutcome outcome;
  context.navigation_suppressed = false;
  context.trial_mode = false;
  current.switches.disabled_filters.clear();
  // A relay script that lets messages through also holds the one interpreter.
  if (busy || interpreter.IsRunning()) {
    outcome.message = Sjis("まだKPXが実行中です。");
    return outcome;
  }
  // Taken only after the busy test, because its destructor clears the mark; above the test, a
  // refused second call would clear the mark of the run in progress.
  WorkshopRunScope scope(busy, context, state);
  const std::string& address = context.workshop.sender_address;
  if (address.find('"') != std::string::npos || SjisFind(address, "<") != std::string::npos) {
    outcome.message =
        Sjis("メールアドレスが異常です\n指定されたメールアドレス【") + address + Sjis("】");
    return outcome;
  }
  outcome.started = true;
  if (settings.GetBool("実行時にデバッグ情報を消去")) debug.Clear();
  workshop_stopped = false;
  // Reads the flag anew at each call, so LocateScriptError can also notice a stop that arrives
  // while it works.
  const auto stopped = [this] { return workshop_stopped; };
  const std::vector<std::string> lines = SplitLines(request.editor_text);
  context.workshop_run = true;
  try {
    CheckRun(lines);
    if (stopped()) return outcome;
    // A script that declared a schedule is exempt; for others, an address forced on empty inputs
    // ends the run before the real inputs are used.
    if (!current.mail.forced_address.empty() && context.schedule_kind == kNoSchedule) {
      outcome.message = Sjis(
          "無条件にメールアドレスが変更される状態になっています\rChangeMailAddressが動作条件の"
          "後に書かれているか確認してください。");
      return outcome;
    }
    // Cleared after the check run, so that errors it recorded on empty inputs don't mark the
    // result below.
    context.workshop_failed = false;
    context.error_reported = false;
    LocateScriptError(interpreter, host, context, document, request.source_text, lines, debug,
                      marks, stopped);
    if (stopped()) return outcome;
    // The earlier stages work on the same document, so the real run needs the source text put
    // back.
    document.SetText(request.source_text);
    // The menu input supplies both the option and the command; the switches and arguments must be
    // filled before the script runs, as it may read them.
    const MenuCall call = SplitMenuCall(context.workshop.menu);
    current.switches.menu_option = call.option;
    BuildMenuArguments(context, call.option);
    current.switches.menu_command = call.command;
    context.workshop_without_web = request.without_web;
    selection.RunScript(lines);
  } catch (const script::ScriptError& error) {
    outcome.message = error.what();
    return outcome;
  }
  outcome.ran = true;
  outcome.result_text = document.Text();
  outcome.show_result_page = settings.GetBool("デバッグKPX実行後画面切替");
  outcome.filter_result = settings.GetBool("KPX実行後に自動的に内蔵フィルターを実行");
  // These errors were recorded in the context without an exception, so `ran` stays true; the
  // result page is shown whatever the setting says.
  if (context.workshop_failed || context.error_reported) {
    outcome.show_result_page = true;
    outcome.error_marked = true;
    outcome.message = Sjis("[KPX]\nエラーが発生しました");
  }
  return outcome;
}

RelayScripts::RelayScripts(RelayScriptsFrame frame) : parts_(std::make_unique<Parts>(frame)) {}
// Defined here because destroying the parts needs their complete type.
RelayScripts::~RelayScripts() = default;

ScriptSelection& RelayScripts::selection() { return parts_->selection; }
ScriptRegistration& RelayScripts::registration() { return parts_->registration; }
ScriptContext& RelayScripts::context() { return parts_->context; }
DebugOutput& RelayScripts::debug() { return parts_->debug; }
const ErrorMarks& RelayScripts::error_marks() const { return parts_->marks; }
bool RelayScripts::workshop_busy() const { return parts_->busy; }

// Returns false when no script is running, so the caller can tell that nothing was stopped.
bool RelayScripts::StopRunningScript() {
  if (!parts_->interpreter.IsRunning()) return false;
  // Set before Stop, which can throw and would otherwise skip it; the remaining stages of the
  // workshop run then don't start.
  if (parts_->busy) parts_->workshop_stopped = true;
  try {
    parts_->interpreter.Stop();
  } catch (const script::ScriptError&) {
    // Stop reports the interruption to its caller; the run itself ends quietly.
  }
  return true;
}

WorkshopRunOutcome RelayScripts::RunInWorkshop(const WorkshopRunRequest& request) {
  return parts_->RunInWorkshop(request);
}

}  // namespace tovi
