// `tovi scripts update` and `tovi scripts upload FILE [--author NAME] [--yes]`: the script
// distribution server without a window.

#include "assembly/relay_assembly.h"
#include "cli/commands.h"
#include "cli/headless_runtime.h"
#include "cli/interrupt_watch.h"
#include "commands/relay_scripts.h"
#include "commands/script_registration.h"
#include "text/user_text.h"
#include "workshop/script_distribution.h"

namespace tovi::cli {
namespace {

constexpr const char* kUsage =
    "usage: tovi scripts update [--yes] | scripts upload FILE "
    "[--author NAME] [--yes]";

// The registry, the title run and the server over the program's own settings.
class DistributionTool {
 public:
  // `scripts_` is declared ahead of `server_` because the server is constructed with it; members
  // are built in that order and destroyed in reverse. The address function keeps a reference to
  // the Tovi object, so the tool must not outlive it.
  explicit DistributionTool(Tovi& tovi)
      : scripts_(RelayScriptsFrame{tovi.relay_context(), ScriptResourcesOf(tovi)}),
        server_(tovi.folder(), tovi.relay_context(), scripts_,
                [&tovi] { return tovi.DistributionServerAddress(); }) {}

  ScriptDistribution& server() { return server_; }

 private:
  RelayScripts scripts_;
  ScriptDistribution server_;
};

// The update registers scripts and the upload keeps the author: both change the settings,
// which a running program would overwrite at its exit.
void OpenForChange(HeadlessRuntime& runtime, const CommandLine& command_line) {
  if (!runtime.tovi().OpenSettingsForTool(true)) {
    throw WorkError(LockRefusal(runtime.tovi(), "using the server"));
  }
  // Set before either command does its work, so the boxes that come up on the way already find Yes
  // as their answer.
  if (command_line.flag("yes")) runtime.ui().set_affirmative(true);
  // The monitor is attached here, so what the update or upload writes to it from now on reaches
  // the log.
  runtime.ShowMonitor();
}

void Save(Tovi& tovi) {
  if (!tovi.settings().SaveSettings(tovi.folder())) {
    throw WorkError("the settings file could not be written");
  }
}

int Update(CommandLine& command_line, HeadlessRuntime& runtime) {
  if (command_line.words().size() != 2) throw UsageError(kUsage);
  OpenForChange(runtime, command_line);
  Tovi& tovi = runtime.tovi();
  DistributionTool tool(tovi);
  // Stands before the call to Update so that the watch is in place for as long as the server is
  // being used.
  InterruptWatch interrupt(tovi);
  const UpdateResult result = tool.server().Update();
  // What was registered before a failing script stays registered, as in the window.
  Save(tovi);
  // Asked before the status is looked at, so a run that was stopped is reported as interrupted and
  // not as a server failure. The save above has already happened by then.
  if (interrupt.interrupted()) throw WorkError("interrupted; what was done before it is kept");
  // The names are printed ahead of the status check, so files that did arrive are listed even when
  // the command then ends with an error.
  for (const auto& path : result.downloaded) command_line.PrintLine(path.filename().string());
  switch (result.status) {
    case UpdateStatus::kDone:
      break;
    case UpdateStatus::kNotConnected:
      throw WorkError("the distribution server could not be reached");
    case UpdateStatus::kNoListing:
      throw WorkError("the distribution server gave no listing");
    case UpdateStatus::kBadListing:
      throw WorkError("the distribution server's listing could not be read");
    case UpdateStatus::kMissingRegisteredFile:
      throw WorkError("a registered script's file is missing; nothing was downloaded");
  }
  // `registered` counts only when something was downloaded: an update that found nothing new ends
  // with 0 whatever it says.
  if (!result.downloaded.empty() && !result.registered) {
    throw WorkError("a downloaded script could not be registered");
  }
  return 0;
}

int Upload(CommandLine& command_line, HeadlessRuntime& runtime) {
  if (command_line.words().size() != 3) throw UsageError(kUsage);
  // The server keeps Shift_JIS: a UTF-8 file is converted, a Shift_JIS one sent as it is.
  const std::string bytes = command_line.ReadTextFile(command_line.words()[2], true);
  const UserText text = command_line.sjis() ? UserText{.sjis = bytes} : UserTextToSjis(bytes);
  const std::string& script = text.sjis;
  OpenForChange(runtime, command_line);
  Tovi& tovi = runtime.tovi();
  DistributionTool tool(tovi);
  // Has to follow OpenForChange, which attaches the monitor's view; written earlier, the report
  // would not reach the log.
  ReportReplacedCharacters(tovi.monitor(), PathForMessage(command_line.words()[2]),
                           text.replaced_lines);
  UploadSession session = tool.server().NewUploadSession();
  if (auto author = command_line.option("author"))
    session.set_author(command_line.Internal(*author));
  session.Open();
  // The outcome is kept and judged last, so the session is closed and the settings are saved on a
  // refused or failed upload as well.
  const UploadOutcome outcome = session.Upload(script);
  session.Close();
  Save(tovi);
  switch (outcome) {
    case UploadOutcome::kUploaded:
    case UploadOutcome::kReplaced:
      return 0;
    case UploadOutcome::kRefused:
      throw WorkError(
          "the server refused the upload: the title belongs to another author or "
          "is no plain file name");
    case UploadOutcome::kCancelled:
      throw WorkError("the server already has this script; give --yes to replace it");
    // Leaves the switch for the throw below it, so only the two cases that return 0 count as
    // success.
    case UploadOutcome::kFailed:
      break;
  }
  throw WorkError("the upload failed");
}

constexpr OptionInfo kDistributionOptions[] = {
    {.name = "author",
     .value_name = "NAME",
     .help = "upload: the author name (default: KPX作者名)"},
    {.name = "yes", .help = "answer Yes: update every script, replace a script on the server"},
};

}  // namespace

OptionTable DistributionOptions() { return kDistributionOptions; }

int RunDistributionCommand(CommandLine& command_line) {
  command_line.Parse(DistributionOptions());
  HeadlessRuntime runtime(command_line);
  runtime.Create();
  // Read without a size check: the command table sends only "scripts update" and "scripts upload"
  // here, so a second word is present, and whatever is not "update" is the upload.
  const std::string& action = command_line.words()[1];
  if (action == "update") return Update(command_line, runtime);
  return Upload(command_line, runtime);
}

}  // namespace tovi::cli
