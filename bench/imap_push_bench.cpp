// Push latency: from a mail's delivery into an IMAP folder (Dovecot reports it to an IDLE at
// once) to the first piece of it accepted by the SMTP sink, for `tovi run` with IMAP-Idle and for
// fetchmail --idle, on the same mailbox and sink, ten mails per round, three rounds each.
// Both delete what they relayed; each mail is delivered once the one before has gone and the
// relay is idling again. A bare IDLE client measures the server's own share (delivery to
// EXISTS), which the relays' latencies hold alike; the last line is fetchmail's mean latency from
// EXISTS on over Tovi's.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "interleaved_runs.h"
#include "support/child_process.h"
#include "support/dovecot_server.h"
#include "support/run_process.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace tovi::testing;
using namespace tovi::testing::peers;
using Clock = std::chrono::steady_clock;

constexpr int kMailsPerRound = 10;
constexpr ChildWait kArrivalLimit = std::chrono::seconds(30);
// After the mail before has gone: time for the relay to be back in IDLE, and for Dovecot, which
// holds a change back for half a second before it tells an IDLE, to have told everything.
constexpr auto kSettle = std::chrono::milliseconds(1200);

struct Peers {
  Peers() {
    dovecot = std::make_unique<Dovecot>(dir / "imap");
    mailbox = dovecot->NewMailbox();
    sink = std::make_unique<SmtpSink>(dir / "smtp", SinkOptions{.quickack = true});
    tovi = fs::canonical("/proc/self/exe").parent_path().parent_path() / "tovi";
    fs::create_directories(dir / "home");
    fs::copy_file(fs::path(__FILE__).parent_path().parent_path() / "examples" / "tovi.ini",
                  dir / "home" / "tovi.ini");
    const std::pair<const char*, std::string> settings[] = {
        {"ReceiveProtocol", "imap"},
        {"IMAP-Idle", "true"},
        {"POPサーバー", "127.0.0.1"},
        {"POP-PORT", std::to_string(dovecot->imap_port())},
        {"POPアカウント", mailbox->user()},
        {"SMTPサーバー", "127.0.0.1"},
        {"SMTP-PORT", std::to_string(sink->port())},
        {"動作間隔", "60"},
        {"連続送信時のディレイ", "0"},
        {"メールの削除", "true"},
        {"詳細情報を記録したメールを追加して送信する", "false"},
        {"送信したメールの内容も表示する", "false"},
    };
    for (const auto& [key, value] : settings) Configure({key, value});
    Configure({"POPパスワード"}, Dovecot::kPassword);
    WriteFile(dir / "fetchmail" / ".fetchmailrc",
              "set no syslog\npoll 127.0.0.1 port " + std::to_string(dovecot->imap_port()) +
                  " protocol imap auth password user \"" + mailbox->user() +
                  "\" there with password \"" + Dovecot::kPassword +
                  "\" is \"phone@mobile.example.ne.jp\" here options idle fetchall nokeep "
                  "sslproto '' smtphost 127.0.0.1/" +
                  std::to_string(sink->port()) + "\n");
    fs::permissions(dir / "fetchmail" / ".fetchmailrc",
                    fs::perms::owner_read | fs::perms::owner_write);
  }
  void Configure(std::vector<std::string> args, const std::string& stdin_text = "") const {
    args.insert(args.begin(), {tovi.string(), "--home", (dir / "home").string(), "config", "set"});
    if (RunProcess(args, stdin_text).exit_code != 0) throw std::runtime_error("config set failed");
  }
  std::vector<std::string> ToviRun() const {
    return {tovi.string(), "--home", (dir / "home").string(), "run"};
  }
  std::vector<std::string> FetchmailIdle() const {
    return {"fetchmail", "-v", "--nodetach", "-f", (dir / "fetchmail" / ".fetchmailrc").string()};
  }

  TempDir dir;
  fs::path tovi;
  std::unique_ptr<Dovecot> dovecot;
  std::unique_ptr<Mailbox> mailbox;
  std::unique_ptr<SmtpSink> sink;
  int sent = 0;
};

Peers& ThePeers() {
  static Peers peers;
  return peers;
}

std::map<std::string, std::vector<double>> latencies;  // seconds, by relay

// How a relay is started, and how the line of its log (on `piped`) that says it idles ends.
struct Relay {
  std::vector<std::string> argv{};
  std::map<std::string, std::string> env{};
  Piped piped = Piped::kStderr;
  std::string idling_mark{};
};

// Starts the relay and waits for its log to say it idles.
std::optional<ChildProcess> StartIdling(const Relay& how) {
  ChildProcess relay(how.argv, "/dev/null", how.piped, how.env);
  const std::string& idling_mark = how.idling_mark;
  for (std::optional<std::string> line; (line = relay.ReadLine(kArrivalLimit));) {
    if (line->ends_with(idling_mark)) return relay;
  }
  return std::nullopt;
}

void MeasurePush(benchmark::State& state, const std::string& name, const Relay& how) {
  Peers& peers = ThePeers();
  std::optional<ChildProcess> relay = StartIdling(how);
  if (!relay) {
    state.SkipWithError("the relay did not start to idle");
    return;
  }
  // The relay's log is drained meanwhile, so that it never waits on a full pipe.
  std::thread drain([&relay] {
    while (relay->ReadLine(std::chrono::hours(1))) {
    }
  });
  for (auto _ : state) {
    std::this_thread::sleep_for(kSettle);
    const std::size_t before = peers.sink->Count();
    const Clock::time_point delivered = Clock::now();
    peers.mailbox->Add("From: sender@example.jp\r\nTo: tovi@example.jp\r\nSubject: push " +
                       std::to_string(++peers.sent) + "\r\n\r\nPushed mail.\r\n");
    if (!WaitUntil([&] { return peers.sink->Count() > before; }, kArrivalLimit)) {
      state.SkipWithError("a mail did not arrive");
      break;
    }
    const std::chrono::duration<double> took = Clock::now() - delivered;
    state.SetIterationTime(took.count());
    latencies[name].push_back(took.count());
    WaitUntil([&] { return peers.mailbox->Messages().empty(); }, kArrivalLimit);
  }
  relay->Stop();
  drain.join();
}

// The server's own share: a bare IDLE client of a few lines, delivery to EXISTS, so that the
// relays' time from EXISTS on is their latency less this.
class BareIdleClient {
 public:
  explicit BareIdleClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{30, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~BareIdleClient() { ::close(fd_); }
  // Sends `line` and reads up to the line that starts with `until`; false on failure.
  bool Say(const std::string& line, const std::string& until) {
    const std::string sent = line + "\r\n";
    return ok_ && ::write(fd_, sent.data(), sent.size()) == static_cast<ssize_t>(sent.size()) &&
           ReadUntil(until);
  }
  bool ReadUntil(const std::string& mark) {
    for (std::string line;;) {
      char c = 0;
      if (::read(fd_, &c, 1) != 1) return false;
      if (c != '\n') {
        line += c;
        continue;
      }
      if (line.find(mark) != std::string::npos) return true;
      line.clear();
    }
  }

 private:
  int fd_;
  bool ok_ = false;
};

void BM_ServerIdleNotice(benchmark::State& state) {
  Peers& peers = ThePeers();
  BareIdleClient client(peers.dovecot->imap_port());
  if (!client.ReadUntil("* OK") ||
      !client.Say("a1 LOGIN " + peers.mailbox->user() + " " + Dovecot::kPassword, "a1 ") ||
      !client.Say("a2 EXAMINE INBOX", "a2 ")) {
    state.SkipWithError("the bare client could not log in");
    return;
  }
  for (auto _ : state) {
    if (!client.Say("a3 IDLE", "+ ")) break;
    std::this_thread::sleep_for(kSettle);
    const Clock::time_point delivered = Clock::now();
    peers.mailbox->Add("From: sender@example.jp\r\nSubject: notice\r\n\r\nx\r\n");
    if (!client.ReadUntil(" EXISTS")) {
      state.SkipWithError("no EXISTS came");
      break;
    }
    const std::chrono::duration<double> took = Clock::now() - delivered;
    state.SetIterationTime(took.count());
    latencies["server"].push_back(took.count());
    if (!client.Say("DONE", "a3 ")) break;
  }
  peers.mailbox->RemoveFirst(peers.mailbox->Messages().size());
}

void BM_ToviIdlePush(benchmark::State& state) {
  MeasurePush(state, "tovi",
              {.argv = ThePeers().ToviRun(), .env = {}, .idling_mark = "IDLE: プッシュ受信開始"});
}

void BM_FetchmailIdle(benchmark::State& state) {
  const std::string home = (ThePeers().dir / "fetchmail").string();
  // fetchmail in the foreground logs to stdout; -v shows its IDLE command.
  MeasurePush(state, "fetchmail",
              {.argv = ThePeers().FetchmailIdle(),
               .env = {{"HOME", home}},
               .piped = Piped::kStdout,
               .idling_mark = " IDLE"});
}

BENCHMARK(BM_FetchmailIdle)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kMailsPerRound)
    ->Repetitions(3)
    ->UseManualTime();
BENCHMARK(BM_ToviIdlePush)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kMailsPerRound)
    ->Repetitions(3)
    ->UseManualTime();
BENCHMARK(BM_ServerIdleNotice)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kMailsPerRound)
    ->Repetitions(3)
    ->UseManualTime();

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double value : values) sum += value;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

}  // namespace

int main(int argc, char** argv) {
  // Each relay's rounds together, fetchmail's first: fetchmail started again after another
  // client worked the folder was seen to miss mail delivered while it idled.
  if (!tovi::bench::RunInterleaved(argc, argv, false)) return 1;
  const double server = Mean(latencies["server"]);
  const double tovi = Mean(latencies["tovi"]);
  const double fetchmail = Mean(latencies["fetchmail"]);
  std::printf("mean latency, delivery to first piece accepted: tovi %.1f ms, fetchmail %.1f ms\n",
              tovi * 1000, fetchmail * 1000);
  std::printf(
      "of which the server's, delivery to EXISTS: %.1f ms; EXISTS to first piece "
      "accepted: tovi %.1f ms, fetchmail %.1f ms\n",
      server * 1000, (tovi - server) * 1000, (fetchmail - server) * 1000);
  std::printf("fetchmail --idle / tovi, delivery to first piece accepted: %.2f\n",
              tovi > 0 ? fetchmail / tovi : 0.0);
  std::printf("fetchmail --idle / tovi, EXISTS to first piece accepted: %.2f\n",
              tovi > server ? (fetchmail - server) / (tovi - server) : 0.0);
  return 0;
}
