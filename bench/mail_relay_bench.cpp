// Relay throughput: 200 small Japanese mails from Dovecot to an SMTP sink by `tovi run --once`,
// side by side with fetchmail forwarding the same mailbox to the same sink, six times each in
// turns. The sink acknowledges every segment at once (TCP_QUICKACK), so that neither side
// measures a delayed-ACK stall. Also reports the resident memory of `tovi run`, idle and while
// relaying.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../tests/mail/mail_peers.h"

namespace {

namespace fs = std::filesystem;
using namespace tovi::testing::peers;

constexpr int kMails = 200;

struct Peers {
  Peers() {
    char pattern[] = "/tmp/tovi-bench-XXXXXX";
    dir = ::mkdtemp(pattern);
    dovecot = std::make_unique<Dovecot>(dir / "pop");
    sink = std::make_unique<SmtpSink>(dir / "smtp", SinkOptions{.quickack = true});
    tovi = fs::canonical("/proc/self/exe").parent_path().parent_path() / "tovi";
    home = dir / "home";
    fs::create_directories(home);
    fs::copy_file(fs::path(__FILE__).parent_path().parent_path() / "examples" / "tovi.ini",
                  home / "tovi.ini");
    const std::pair<const char*, std::string> settings[] = {
        {"POPサーバー", "127.0.0.1"},
        {"POP-PORT", std::to_string(dovecot->pop3_port())},
        {"POPアカウント", Dovecot::kUser},
        {"SMTPサーバー", "127.0.0.1"},
        {"SMTP-PORT", std::to_string(sink->port())},
        {"連続送信時のディレイ", "0"},
        {"メールの削除", "true"},
        {"詳細情報を記録したメールを追加して送信する", "false"},
        {"送信したメールの内容も表示する", "false"},
    };
    for (const auto& [key, value] : settings) Run(Tovi() + " config set " + key + " " + value);
    Run("printf '%s' " + std::string(Dovecot::kPassword) + " | " + Tovi() +
        " config set POPパスワード");
    fs::create_directories(dir / "fetchmail");
    WriteText(dir / "fetchmail" / ".fetchmailrc",
              "set no syslog\npoll 127.0.0.1 port " + std::to_string(dovecot->pop3_port()) +
                  " protocol pop3 auth password user \"" + Dovecot::kUser +
                  "\" there with password \"" + Dovecot::kPassword +
                  "\" is \"phone@mobile.example.ne.jp\" here options fetchall "
                  "nokeep sslproto '' smtphost 127.0.0.1/" +
                  std::to_string(sink->port()) + "\n",
              0600);
  }
  ~Peers() {
    dovecot.reset();
    sink.reset();
    fs::remove_all(dir);
  }
  std::string Tovi() const { return tovi.string() + " --home " + home.string() + " 2>/dev/null"; }
  void Fill() {
    for (int i = 0; i < kMails; ++i) {
      dovecot->AddMessage("From: sender" + std::to_string(i) +
                          "@example.jp\r\n"
                          "To: tovi@example.jp\r\nSubject: =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=\r\n"
                          "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\n"
                          "\r\n\x1b$B$3$s$K$A$O!#%F%9%H$G$9!#\x1b(B " +
                          std::to_string(i) + "\r\n");
    }
  }

  fs::path dir;
  fs::path tovi;
  fs::path home;
  std::unique_ptr<Dovecot> dovecot;
  std::unique_ptr<SmtpSink> sink;
};

Peers& TheirPeers() {
  static Peers peers;
  return peers;
}

void Relay(benchmark::State& state, const std::string& command) {
  Peers& peers = TheirPeers();
  std::size_t before = peers.sink->Received().size();
  for (auto _ : state) {
    state.PauseTiming();
    peers.Fill();
    state.ResumeTiming();
    Run(command);
  }
  const std::size_t relayed = peers.sink->Received().size() - before;
  if (relayed != static_cast<std::size_t>(kMails * state.iterations())) {
    state.SkipWithError("not every mail reached the sink");
  }
  state.SetItemsProcessed(static_cast<int64_t>(relayed));
}

void BM_ToviRelay(benchmark::State& state) {
  Relay(state, TheirPeers().Tovi() + " run --once --yes");
}

void BM_FetchmailRelay(benchmark::State& state) {
  const fs::path home = TheirPeers().dir / "fetchmail";
  Relay(state, "HOME=" + home.string() + " fetchmail -f " + (home / ".fetchmailrc").string() +
                   " --nodetach >/dev/null 2>&1 || test $? -eq 1");
}

long ResidentKilobytes(pid_t pid, const char* field) {
  std::string status = ReadText("/proc/" + std::to_string(pid) + "/status");
  std::size_t pos = status.find(field);
  return pos == std::string::npos ? -1 : std::atol(status.c_str() + pos + std::strlen(field));
}

// `tovi run` as a running relay: resident memory when idle, and the peak after one relay tick.
void BM_ToviRunResidentMemory(benchmark::State& state) {
  Peers& peers = TheirPeers();
  for (auto _ : state) {
    state.PauseTiming();
    pid_t pid = ::fork();
    if (pid == 0) {
      ::freopen("/dev/null", "w", stderr);
      ::execl(peers.tovi.c_str(), peers.tovi.c_str(), "--home", peers.home.c_str(), "run",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // started, mailbox empty
    state.counters["idle_rss_kB"] = static_cast<double>(ResidentKilobytes(pid, "VmRSS:"));
    std::size_t before = peers.sink->Received().size();
    peers.Fill();
    // The receive interval is a minute; a TERM ends the process, so the relay is measured by a
    // second process instead, with /usr/bin/time reporting its peak.
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    const fs::path report = peers.dir / "time.txt";
    Run("/usr/bin/env time -f %M -o " + report.string() + " " + peers.tovi.string() + " --home " +
        peers.home.string() + " run --once --yes 2>/dev/null");
    state.counters["relaying_peak_rss_kB"] = std::atof(ReadText(report).c_str());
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
