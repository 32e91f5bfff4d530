// `tovi run` (the relay without a window) and `tovi send-test`.

#include <atomic>
#include <csignal>
#include <filesystem>
#include <optional>

#include "assembly/relay_assembly.h"
#include "cli/commands.h"
#include "cli/headless_runtime.h"
#include "cli/run_log.h"
#include "host/debug_output.h"
#include "mail/mail_servers.h"
#include "platform/curl_preparation.h"
#include "platform/folder_transport.h"
#include "platform/mail_transport.h"
#include "platform/plain_login.h"
#include "platform/transfer_limits.h"
#include "text/code_page.h"
#include "text/sjis_literal.h"

namespace tovi::cli {
namespace {

// How many times SIGINT or SIGTERM came: the first lets the current mail finish, the second
// cancels it.
std::atomic<int> g_stop_signals{0};

extern "C" void OnStopSignal(int) { g_stop_signals.fetch_add(1); }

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
    case FirstShowResult::kNoLock:
      throw WorkError(tovi.lock_error());
    case FirstShowResult::kUpdaterGuard:
    case FirstShowResult::kReady:
      return;
  }
}

// The first stop signal lets the current mail finish, the second cancels the rest of it.
void WatchStopSignals(Tovi& tovi) {
  const int signals = g_stop_signals.load();
  if (signals >= 1 && !tovi.state().stop_requested) tovi.StopForShutdown();
  if (signals >= 2 && !tovi.state().cancel_requested && !tovi.state().idle) {
    tovi.StopForShutdown();
  }
}

bool StopSignalled() { return g_stop_signals.load() > 0; }

// The exit code of the run, from how its start and its last tick went: 0 when everything due
// went out.
void ThrowForOutcome(StartOutcome start, const TickReport& report) {
  if (start == StartOutcome::kSettingsInvalid || report.settings_invalid) {
    throw ExitError(6, "the settings are not valid; the monitor above says which");
  }
  if (report.receive == MailFailure::kSecurity || report.send == MailFailure::kSecurity) {
    throw ExitError(4, "a TLS or certificate check failed; the monitor above says where");
  }
  // A call the stop cut off is no fault of the servers.
  const bool failed = report.receive != MailFailure::kNone || report.send != MailFailure::kNone;
  if (failed && TransfersCancelled()) {
    throw ExitError(
        1, "the stop cut the current mail short; what did not go out goes at the next start");
  }
  if (report.receive != MailFailure::kNone) {
    throw ExitError(3, "the receive server could not be reached or refused the login");
  }
  if (report.send != MailFailure::kNone) {
    throw ExitError(5, "a mail could not be sent and was kept on the server to retry");
  }
}

// Whether the relay reaches its servers through libcurl (TLS, an OAuth2 token, IMAP, a proxy);
// plain POP3 and SMTP servers it reaches over sockets of its own, and libcurl is never loaded.
bool ServersNeedLibcurl(const SettingsStore& settings) {
  const std::optional<MailServer> receive = ReceiveServer(settings, ReceiveStallLimit(settings));
  const std::optional<MailServer> send = SendServer(settings);
  if (!receive || !send) return false;  // the start refuses the settings first
  return !ReachedWithoutLibcurl(*receive, ReceiveLogin(settings), false) ||
         !ReachedWithoutLibcurl(*send, SendLogin(settings), true);
}

int Run(CommandLine& command_line, LogSink& log) {
  const bool real_servers = !command_line.option("mailbox") && !command_line.option("outbox");
  // Loading libcurl holds the dynamic loader's lock throughout, so the converters the first
  // monitor lines need are loaded before it.
  if (real_servers) PrepareSjisConversion();
  HeadlessRuntime runtime(command_line, &log);
  if (command_line.flag("yes")) runtime.ui().set_affirmative(true);
  PlatformParts platform = ChoosePlatform(command_line);
  runtime.Create();
  // Servers reached through libcurl: it loads while the relay is made and starts.
  std::optional<CurlPreparation> curl;
  if (real_servers && ServersNeedLibcurl(runtime.tovi().settings())) curl.emplace();
  runtime.ShowMonitor();
  runtime.LogProgramFolder();
  Tovi& tovi = runtime.tovi();
  RelayAssembly assembly(tovi, std::move(platform));
  assembly.commands().scripts().debug().on_line = runtime.DebugLineWriter();
  ShowProgram(tovi);

  InstallStopSignals();
  Timer signal_watch(runtime.loop(), [&tovi] {
    // The first stop lets the current mail's pieces go out; after the second, a peer that holds
    // a call open must not hold the exit up. An earlier cut stands (the shorter grace wins).
    const int stops = g_stop_signals.load();
    if (stops >= 2) {
      CancelTransfersAfter(kStopGrace);
    } else if (stops == 1) {
      CancelTransfersAfter(kFirstStopGrace);
    }
    WatchStopSignals(tovi);
  });
  signal_watch.SetInterval(kSignalPoll);
  signal_watch.SetEnabled(true);

  // Waited for before the first connection: a library that cannot be loaded ends the program
  // there at once, which would leave the finished thread unjoined.
  curl.reset();
  if (command_line.flag("retry")) assembly.relay().RetryRefused();
  const bool once = command_line.flag("once");
  // The auto-start setting starts the relay itself at its first tick; a second start would
  // run the start-up checks twice.
  const bool auto_start = !once && tovi.settings().GetBool("起動と同時に動作を開始する");
  const StartOutcome start = auto_start ? StartOutcome::kStarted : tovi.StartRelay();
  // A start whose connection failed leaves the receive timer on to try again.
  const bool retrying = start == StartOutcome::kConnectFailed;

  if (!once && !StopSignalled() && (start == StartOutcome::kStarted || retrying)) {
    while (!(StopSignalled() && tovi.state().idle)) {
      runtime.loop().PumpUntil([&] { return StopSignalled() && tovi.state().idle; }, kIdleSlice);
    }
  }
  signal_watch.SetEnabled(false);
  if (!tovi.Shutdown()) throw WorkError("the settings file could not be written");
  if (assembly.relay().many_messages_refused()) {
    throw WorkError(
        "too many messages on the server for the phone: nothing was relayed or deleted; run "
        "again with --yes to relay them");
  }
  std::string keys;
  for (const Tovi::RequiredSetting& missing : tovi.MissingRequiredSettings()) {
    keys += (keys.empty() ? "" : ", ") + Utf8ToSjis(missing.key);
  }
  if (start == StartOutcome::kSettingsInvalid && !keys.empty()) {
    throw ExitError(6, "the settings are not valid: these settings are empty: " + keys +
                           " (tovi config set KEY VALUE)");
  }
  ThrowForOutcome(start, assembly.relay().last_report());
  // A start cut short by a stop signal did what was asked of it.
  if (start == StartOutcome::kNotStarted && !StopSignalled()) {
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
  const SettingsStore& settings = runtime.tovi().settings();
  if (settings.GetText("携帯電話のメールアドレス").empty() ||
      settings.GetText("SMTPサーバー").empty() || !SendServer(settings)) {
    throw ExitError(6,
                    "the send settings are not complete: the SMTP server, its security and "
                    "the phone's address are needed");
  }
  if (!assembly.sender().SendTest()) {
    const bool security = assembly.sender().last_error().kind == MailFailure::kSecurity;
    throw ExitError(security ? 4 : 5, "the test mail could not be sent");
  }
  return 0;
}

constexpr OptionInfo kRelayOptions[] = {
    {.name = "once", .help = "exit after the first receive tick has finished"},
    {.name = "yes", .help = "relay even when the mailbox holds very many messages"},
    {.name = "retry", .help = "try again the mails kept after a permanent refusal"},
    {.name = "mailbox",
     .value_name = "DIR",
     .help = "read .eml files of DIR instead of the POP3 mailbox (a relayed file is removed)"},
    {.name = "outbox",
     .value_name = "DIR",
     .help = "write each sent mail into DIR as NNNNNN.eml instead of sending it by SMTP"},
    {.name = "log",
     .value_name = "WHERE",
     .help = "the monitor to journal (systemd, with priorities), stderr (default) or a file"},
    {.name = "quiet", .help = "only the red monitor lines and the alerts", .short_name = 'q'},
    {.name = "verbose", .help = "also the scripts' debug output", .short_name = 'v'},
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
    throw UsageError(
        "usage: tovi run [--once] [--yes] [--retry] [--mailbox DIR --outbox DIR] "
        "[--log WHERE] [-q|-v]\n" +
        std::string(kRelayExitCodes));
  }
  RunLog log(command_line);
  try {
    return Run(command_line, log.sink());
  } catch (const std::runtime_error& error) {
    log.RecordFailure(error.what());
    throw;
  }
}

int RunSendTestCommand(CommandLine& command_line) {
  command_line.Parse(SendTestOptions());
  if (command_line.words().size() != 1) throw UsageError("usage: tovi send-test [--outbox DIR]");
  return SendTest(command_line);
}

}  // namespace tovi::cli
