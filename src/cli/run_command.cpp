// `tovi run` (the relay without a window) and `tovi send-test`.

#include <atomic>
#include <csignal>
#include <filesystem>

#include "assembly/relay_assembly.h"
#include "cli/commands.h"
#include "cli/headless_runtime.h"
#include "platform/folder_transport.h"
#include "platform/mail_transport.h"
#include "text/code_page.h"
#include "text/sjis_literal.h"

namespace tovi::cli {
namespace {

std::atomic<bool> g_stop_signalled{false};

extern "C" void OnStopSignal(int) { g_stop_signalled.store(true); }

void InstallStopSignals() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// How often the state thread looks for a stop signal.
constexpr Milliseconds kSignalPoll{100};
constexpr Milliseconds kIdleSlice{60 * 60 * 1000};

std::filesystem::path ExistingFolder(const std::string& path, const char* option) {
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) {
    throw UsageError(std::string("--") + option + ": not a folder: " + path);
  }
  return path;
}

// The servers of the settings, or the folders the command line names.
PlatformParts ChoosePlatform(const CommandLine& command_line) {
  PlatformParts platform = RealPlatformParts();
  auto mailbox = command_line.option("mailbox");
  auto outbox = command_line.option("outbox");
  if (!mailbox && !outbox) return platform;
  if (!mailbox || !outbox) throw UsageError("--mailbox and --outbox go together");
  std::error_code error;
  std::filesystem::create_directories(*outbox, error);
  platform.transport = MakeFolderMailTransport(ExistingFolder(*mailbox, "mailbox"),
                                               ExistingFolder(*outbox, "outbox"));
  return platform;
}

// The first show, with the working parts already attached: a first run registers the scripts
// of the "Script" folder through them.
void ShowProgram(Tovi& tovi) {
  switch (tovi.FirstShow()) {
    case FirstShowResult::kSecondInstance:
      throw WorkError("Tovi is already running on this program folder");
    case FirstShowResult::kUpdaterGuard:
    case FirstShowResult::kReady:
      return;
  }
}

int Run(CommandLine& command_line) {
  HeadlessRuntime runtime(command_line);
  if (command_line.flag("yes")) runtime.ui().set_affirmative(true);
  PlatformParts platform = ChoosePlatform(command_line);
  runtime.Create();
  runtime.ShowMonitor();
  Tovi& tovi = runtime.tovi();
  RelayAssembly assembly(tovi, std::move(platform));
  ShowProgram(tovi);

  InstallStopSignals();
  Timer signal_watch(runtime.loop(), [&tovi] {
    if (g_stop_signalled.load() && !tovi.state().stop_requested) tovi.StopForShutdown();
  });
  signal_watch.SetInterval(kSignalPoll);
  signal_watch.SetEnabled(true);

  const bool once = command_line.flag("once");
  // The auto-start setting starts the relay itself at its first tick; a second start would
  // run the start-up checks twice.
  const bool auto_start = !once && tovi.settings().GetBool("起動と同時に動作を開始する");
  if (!auto_start) tovi.StartRelay();
  // A start that ran its first tick leaves the minute tick on; one whose connection failed
  // leaves the receive timer on to try again; one refused by its checks leaves neither.
  const bool started = auto_start || tovi.minute_timer().enabled();
  const bool retrying = tovi.receive_timer().enabled();

  if (!once && (started || retrying)) {
    while (!(g_stop_signalled.load() && tovi.state().idle)) {
      runtime.loop().PumpUntil([&] { return g_stop_signalled.load() && tovi.state().idle; },
                               kIdleSlice);
    }
  }
  signal_watch.SetEnabled(false);
  if (!tovi.Shutdown()) throw WorkError("the settings file could not be written");
  if (assembly.relay().many_messages_refused()) {
    throw WorkError(
        "too many messages on the server for the phone: nothing was relayed or deleted; run "
        "again with --yes to relay them");
  }
  if (!started && (once || !retrying)) {
    std::string keys;
    for (const Tovi::RequiredSetting& missing : tovi.MissingRequiredSettings()) {
      keys += (keys.empty() ? "" : ", ") + Utf8ToSjis(missing.key);
    }
    if (!keys.empty()) {
      throw WorkError("the relay did not start: these settings are empty: " + keys +
                      " (tovi config set KEY VALUE)");
    }
    throw WorkError("the relay did not start; the monitor above says why");
  }
  return 0;
}

int SendTest(CommandLine& command_line) {
  HeadlessRuntime runtime(command_line);
  PlatformParts platform = RealPlatformParts();
  if (auto outbox = command_line.option("outbox")) {
    std::error_code error;
    std::filesystem::create_directories(*outbox, error);
    platform.transport = MakeFolderMailTransport({}, ExistingFolder(*outbox, "outbox"));
  }
  runtime.Create();
  runtime.ShowMonitor();
  runtime.tovi().OpenSettingsForTool(false);
  RelayAssembly assembly(runtime.tovi(), std::move(platform));
  if (!assembly.sender().SendTest()) throw WorkError("the test mail could not be sent");
  return 0;
}

constexpr OptionInfo kRelayOptions[] = {
    {.name = "once", .help = "exit after the first receive tick has finished"},
    {.name = "yes", .help = "relay even when the mailbox holds very many messages"},
    {.name = "mailbox",
     .value_name = "DIR",
     .help = "read .eml files of DIR instead of the POP3 mailbox (a relayed file is removed)"},
    {.name = "outbox",
     .value_name = "DIR",
     .help = "write each sent mail into DIR as NNNNNN.eml instead of sending it by SMTP"},
};

constexpr OptionInfo kSendTestOptions[] = {
    {.name = "outbox",
     .value_name = "DIR",
     .help = "write the test mail into DIR instead of sending it"},
};

}  // namespace

OptionTable RelayOptions() { return kRelayOptions; }
OptionTable SendTestOptions() { return kSendTestOptions; }

int RunRelayCommand(CommandLine& command_line) {
  command_line.Parse(RelayOptions());
  if (command_line.words().size() != 1) {
    throw UsageError("usage: tovi run [--once] [--yes] [--mailbox DIR --outbox DIR]");
  }
  return Run(command_line);
}

int RunSendTestCommand(CommandLine& command_line) {
  command_line.Parse(SendTestOptions());
  if (command_line.words().size() != 1) throw UsageError("usage: tovi send-test [--outbox DIR]");
  return SendTest(command_line);
}

}  // namespace tovi::cli
