// Relay throughput: 200 small Japanese mails from Dovecot to an SMTP sink by `tovi run --once`,
// side by side with fetchmail forwarding the same mailbox to the same sink, six times each in
// turns. The sink acknowledges every segment at once (TCP_QUICKACK), so that neither side
// measures a delayed-ACK stall. Also reports the resident memory of `tovi run`, idle and while
// relaying.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/dovecot_server.h"
#include "support/run_process.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace tovi::testing;
using namespace tovi::testing::peers;

constexpr int kMails = 200;
// The monitor row `tovi run` writes to stderr when a receive tick ends.
constexpr const char* kTickEnded = "Timer: --- end ---";

// Runs a program, no shell between; false when it could not run or exited with another code.
bool Run(const std::vector<std::string>& argv, const std::string& stdin_text = "",
         const std::map<std::string, std::string>& env = {}, std::vector<int> good_codes = {0}) {
  const ProcessResult result = RunProcess(argv, stdin_text, env);
  if (std::find(good_codes.begin(), good_codes.end(), result.exit_code) != good_codes.end()) {
    return true;
  }
  std::fprintf(stderr, "%s exited with %d:\n%s\n", argv[0].c_str(), result.exit_code,
               result.err.c_str());
  return false;
}

struct Peers {
  Peers() {
    dir = std::make_unique<TempDir>();
    dovecot = std::make_unique<Dovecot>(*dir / "pop");
    mailbox = dovecot->NewMailbox();
    SinkOptions quickack;
    quickack.quickack = true;
    sink = std::make_unique<SmtpSink>(*dir / "smtp", quickack);
    tovi = fs::canonical("/proc/self/exe").parent_path().parent_path() / "tovi";
    home = *dir / "home";
    fs::create_directories(home);
    fs::copy_file(fs::path(__FILE__).parent_path().parent_path() / "examples" / "tovi.ini",
                  home / "tovi.ini");
    const std::pair<const char*, std::string> settings[] = {
        {"POPサーバー", "127.0.0.1"},
        {"POP-PORT", std::to_string(dovecot->pop3_port())},
        {"POPアカウント", mailbox->user()},
        {"SMTPサーバー", "127.0.0.1"},
        {"SMTP-PORT", std::to_string(sink->port())},
        {"連続送信時のディレイ", "0"},
        {"メールの削除", "true"},
        {"詳細情報を記録したメールを追加して送信する", "false"},
        {"送信したメールの内容も表示する", "false"},
    };
    for (const auto& [key, value] : settings) {
      if (!Run(Tovi({"config", "set", key, value}))) throw std::runtime_error("config set failed");
    }
    if (!Run(Tovi({"config", "set", "POPパスワード"}), Dovecot::kPassword)) {
      throw std::runtime_error("config set POPパスワード failed");
    }
    fetchmail_home = *dir / "fetchmail";
    WriteFile(fetchmail_home / ".fetchmailrc",
              "set no syslog\npoll 127.0.0.1 port " + std::to_string(dovecot->pop3_port()) +
                  " protocol pop3 auth password user \"" + mailbox->user() +
                  "\" there with password \"" + Dovecot::kPassword +
                  "\" is \"phone@mobile.example.ne.jp\" here options fetchall "
                  "nokeep sslproto '' smtphost 127.0.0.1/" +
                  std::to_string(sink->port()) + "\n");
    fs::permissions(fetchmail_home / ".fetchmailrc",
                    fs::perms::owner_read | fs::perms::owner_write);
  }
  // `tovi` on the benchmark's program folder with these arguments.
  std::vector<std::string> Tovi(std::vector<std::string> args) const {
    args.insert(args.begin(), {tovi.string(), "--home", home.string()});
    return args;
  }
  void Fill() {
    for (int i = 0; i < kMails; ++i) {
      mailbox->Add("From: sender" + std::to_string(i) +
                   "@example.jp\r\n"
                   "To: tovi@example.jp\r\nSubject: =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=\r\n"
                   "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\n"
                   "\r\n\x1b$B$3$s$K$A$O!#%F%9%H$G$9!#\x1b(B " +
                   std::to_string(i) + "\r\n");
    }
  }

  std::unique_ptr<TempDir> dir;
  fs::path tovi;
  fs::path home;
  fs::path fetchmail_home;
  std::unique_ptr<Dovecot> dovecot;
  std::unique_ptr<Mailbox> mailbox;
  std::unique_ptr<SmtpSink> sink;
};

Peers& TheirPeers() {
  static Peers peers;
  return peers;
}

void Relay(benchmark::State& state, const std::function<bool()>& relay) {
  Peers& peers = TheirPeers();
  std::size_t before = peers.sink->Received().size();
  for (auto _ : state) {
    state.PauseTiming();
    peers.Fill();
    state.ResumeTiming();
    if (!relay()) {
      state.SkipWithError("the relay failed");
      break;
    }
  }
  const std::size_t relayed = peers.sink->Received().size() - before;
  if (relayed != static_cast<std::size_t>(kMails * state.iterations())) {
    state.SkipWithError("not every mail reached the sink");
  }
  state.SetItemsProcessed(static_cast<int64_t>(relayed));
}

void BM_ToviRelay(benchmark::State& state) {
  Relay(state, [] { return Run(TheirPeers().Tovi({"run", "--once", "--yes"})); });
}

// fetchmail exits with 1 when there was no mail.
void BM_FetchmailRelay(benchmark::State& state) {
  const fs::path home = TheirPeers().fetchmail_home;
  Relay(state, [&] {
    return Run({"fetchmail", "-f", (home / ".fetchmailrc").string(), "--nodetach"}, "",
               {{"HOME", home.string()}}, {0, 1});
  });
}

long ResidentKilobytes(pid_t pid, const char* field) {
  std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  std::size_t pos = status.find(field);
  return pos == std::string::npos ? -1 : std::atol(status.c_str() + pos + std::strlen(field));
}

// `tovi run` as a running relay: resident memory when idle, and the peak after one relay tick.
void BM_ToviRunResidentMemory(benchmark::State& state) {
  Peers& peers = TheirPeers();
  for (auto _ : state) {
    state.PauseTiming();
    ChildProcess relay(peers.Tovi({"run"}), "/dev/null", Piped::kStderr);
    // Started, and its first tick found the mailbox empty.
    for (std::optional<std::string> line; (line = relay.ReadLine(kChildStartLimit));) {
      if (line->find(kTickEnded) != std::string::npos) break;
    }
    state.counters["idle_rss_kB"] = static_cast<double>(ResidentKilobytes(relay.pid(), "VmRSS:"));
    std::size_t before = peers.sink->Received().size();
    peers.Fill();
    // The receive interval is a minute; a TERM ends the process, so the relay is measured by a
    // second process instead, with /usr/bin/time reporting its peak.
    relay.Stop();
    const fs::path report = *peers.dir / "time.txt";
    std::vector<std::string> timed = peers.Tovi({"run", "--once", "--yes"});
    timed.insert(timed.begin(), {"/usr/bin/time", "-f", "%M", "-o", report.string()});
    if (!Run(timed)) state.SkipWithError("the timed relay failed");
    state.counters["relaying_peak_rss_kB"] = std::atof(ReadFile(report).c_str());
    if (peers.sink->Received().size() - before != kMails) state.SkipWithError("relay failed");
    state.ResumeTiming();
  }
}

BENCHMARK(BM_ToviRelay)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(6)
    ->UseRealTime();
BENCHMARK(BM_FetchmailRelay)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(6)
    ->UseRealTime();
BENCHMARK(BM_ToviRunResidentMemory)->Iterations(1);

}  // namespace

// The two relays' repetitions take turns in a random order, so that a machine whose speed drifts
// during the run (a shared host) weighs on both alike. Flags given on the command line win.
int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
