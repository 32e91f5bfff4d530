// The real `tovi` against hostile peers of the tests' own on 127.0.0.1: a POP3 server whose one
// message never ends, is far larger than listed or than the limit, trickles, or is answered with
// garbage, and pages that never end or are too large. For each case: what the relay did, the
// mails at the sink, what stays on the server, and the peak memory under an address-space limit
// the case sets.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_fixture.h"
#include "mail/relay_fixture.h"
#include "support/child_process.h"
#include "support/smtp_sink.h"
#include "support/test_peers.h"

namespace tovi::testing {
namespace {

namespace fs = std::filesystem;

// The limits the cases set: small, so that each case takes seconds.
constexpr long kMaxMailBytes = 4 << 20;
constexpr long kMaxPageBytes = 4 << 20;
// The address space a case may use: the program's own (libraries, thread stacks, allocator
// arenas) and room for a few copies of the limit, far below what the hostile peer sends.
constexpr std::size_t kAddressSpace = std::size_t{1} << 30;
// The resident memory a case may reach: the program itself and a small multiple of the limit.
constexpr long kBaseResidentKb = 48 * 1024;
constexpr long kLimitMultiple = 6;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers reserve terabytes and keep freed memory aside: no limit, no measure.
constexpr bool kMeasureMemory = false;
#else
constexpr bool kMeasureMemory = true;
#endif

// One of the helper's servers, ended with the test.
class HostilePeer {
 public:
  HostilePeer(const fs::path& dir, const std::string& kind, std::vector<std::string> extra) {
    std::vector<std::string> argv = {
        peers::Python(), (fs::path(__FILE__).parent_path() / "hostile_peer_helper.py").string(),
        kind, "0"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    child_ = ChildProcess(argv, dir / (kind + "-peer.log"), Piped::kStdout);
    const std::optional<std::string> ready = child_.ReadLine(kChildStartLimit);
    if (!ready || ready->rfind("READY ", 0) != 0) throw std::runtime_error("no hostile peer");
    port_ = std::stoi(ready->substr(6));
  }
  int port() const { return port_; }

 private:
  ChildProcess child_;
  int port_ = 0;
};

class HostilePeersTest : public CliFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home());
    fs::copy_file(fs::path(TOVI_SOURCE_DIR) / "examples" / "tovi.ini", home() / "tovi.ini");
  }

  void Configure(const std::map<std::string, std::string>& settings) {
    for (const auto& [key, value] : settings) {
      ProcessResult set = Tovi({"config", "set", key, value});
      ASSERT_EQ(set.exit_code, 0) << key << ": " << set.err;
    }
  }

  // The relay between a hostile POP3 peer and the sink, with `more` settings on top.
  void ConfigureRelay(int pop3_port, int smtp_port, std::map<std::string, std::string> more) {
    more.insert({{"POPサーバー", "127.0.0.1"},
                 {"POP-PORT", std::to_string(pop3_port)},
                 {"SMTPサーバー", "127.0.0.1"},
                 {"SMTP-PORT", std::to_string(smtp_port)}});
    Configure(more);
  }

  ProcessResult RunLimited(std::vector<std::string> args) {
    std::vector<std::string> argv = {TOVI_EXECUTABLE, "--home", home().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunLimitedProcess(argv, {{"XDG_DATA_HOME", (dir / "data").string()}},
                             kMeasureMemory ? kAddressSpace : 0);
  }

  void ExpectBoundedMemory(const ProcessResult& result, long limit_bytes) {
    std::cerr << "peak resident memory: " << result.peak_resident_kb << " kB (limit "
              << limit_bytes / 1024 << " kB)\n";
    if (!kMeasureMemory) return;
    EXPECT_LT(result.peak_resident_kb, kBaseResidentKb + kLimitMultiple * limit_bytes / 1024);
  }
};

struct PopCase {
  const char* mode;
  bool relayed;              // pieces reached the sink
  const char* retrieval;     // the command the message was read with
  const char* monitor_text;  // what the relay said of it
};

class HostilePopTest : public HostilePeersTest, public ::testing::WithParamInterface<PopCase> {};

TEST_P(HostilePopTest, TheTickEndsWithBoundedMemoryAndOnlyARelayedMailIsDeleted) {
  const PopCase& c = GetParam();
  const fs::path log = dir / "pop3-commands";
  HostilePeer pop3(dir.path(), "pop3", {log.string(), c.mode});
  peers::SmtpSink sink(dir.path());
  ConfigureRelay(pop3.port(), sink.port(),
                 {{"メールの削除", "true"},
                  {"連続送信時のディレイ", "0"},
                  {"MaxMailBytes", std::to_string(kMaxMailBytes)}});

  const ProcessResult result = RunLimited({"run", "--once"});

  // A mail that could not be retrieved is a failure of the receive server (exit code 3).
  EXPECT_EQ(result.exit_code, c.relayed ? 0 : 3) << result.err;
  EXPECT_NE(result.err.find(c.monitor_text), std::string::npos) << result.err;
  const std::string commands = ReadFile(log);
  EXPECT_NE(commands.find(c.retrieval), std::string::npos) << commands;
  EXPECT_EQ(!sink.Received().empty(), c.relayed);
  // A message is deleted exactly when it was relayed; the others stay on the server.
  EXPECT_EQ(commands.find("DELE 1") != std::string::npos, c.relayed) << commands;
  ExpectBoundedMemory(result, kMaxMailBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostilePopTest,
    ::testing::Values(PopCase{"endless", false, "RETR 1", "is larger than MaxMailBytes"},
                      PopCase{"lying", false, "RETR 1", "is larger than MaxMailBytes"},
                      PopCase{"large", true, "RETR 1", "サーバー上の#1のメッセージを削除しました"},
                      PopCase{"huge", true, "TOP 1 ", "始めの部分だけを転送します"},
                      PopCase{"notop", false, "TOP 1 ", "its start (TOP) could not be read"},
                      PopCase{"trickle", false, "RETR 1", "メールを取り出すことができません"},
                      PopCase{"garbage", false, "RETR 1", "メールを取り出すことができません"}),
    [](const auto& info) { return std::string(info.param.mode); });

TEST_F(HostilePopTest, TheStartOfAHugeMailReachesThePhoneWithTheNotice) {
  const fs::path log = dir / "pop3-commands";
  HostilePeer pop3(dir.path(), "pop3", {log.string(), "huge"});
  peers::SmtpSink sink(dir.path());
  ConfigureRelay(pop3.port(), sink.port(),
                 {{"連続送信時のディレイ", "0"}, {"MaxMailBytes", std::to_string(kMaxMailBytes)}});
  ASSERT_EQ(RunLimited({"run", "--once"}).exit_code, 0);
  std::string bodies;
  for (const std::string& mail : sink.Received()) bodies += ReceivedBodyUtf8(mail);
  // The built-in filters take the blanks out.
  EXPECT_NE(bodies.find("大きなメール(41943040バイト)のため"), std::string::npos) << bodies;
  EXPECT_NE(bodies.find("FIRSTLINEOFTHEBODY"), std::string::npos) << bodies;
  EXPECT_EQ(ReadFile(log).find("RETR"), std::string::npos);
}

TEST_F(HostilePeersTest, TermEndsTheProcessPromptlyWhileAServerHoldsACallOpen) {
  const fs::path log = dir / "pop3-commands";
  HostilePeer pop3(dir.path(), "pop3", {log.string(), "steady"});
  peers::SmtpSink sink(dir.path());
  ConfigureRelay(pop3.port(), sink.port(), {{"メールの削除", "true"}, {"MaxMailBytes", "0"}});
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::freopen((dir / "run.err").c_str(), "w", stderr);
    const std::string home_dir = home().string();
    ::execl(TOVI_EXECUTABLE, TOVI_EXECUTABLE, "--home", home_dir.c_str(), "run",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 400 && ReadFile(log).find("RETR 1") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The first stop lets the current mail finish; the second cuts a call the server holds open.
  ::kill(pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(pid, SIGTERM);
  // The retrieval alone would go on for ten minutes; the stop cuts it after a few seconds.
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 400 && ended == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ended = ::waitpid(pid, &status, WNOHANG);
  }
  if (ended != pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "tovi run did not end within 20 s of the second SIGTERM";
  }
  ASSERT_TRUE(WIFEXITED(status));
  // Not everything due went out, and the servers are not to blame.
  EXPECT_EQ(WEXITSTATUS(status), 1) << ReadFile(dir / "run.err");
  EXPECT_TRUE(sink.Received().empty());
  EXPECT_EQ(ReadFile(log).find("DELE"), std::string::npos);
}

struct PageCase {
  const char* path;
};

class HostilePageTest : public HostilePeersTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(HostilePageTest, ThePageEndsAtTheLimitWithTheNoticeAndTheTextSoFar) {
  HostilePeer http(dir.path(), "http", {});
  Configure({{"MaxPageBytes", std::to_string(kMaxPageBytes)}});
  const ProcessResult result = RunLimited(
      {"web", "fetch", "http://127.0.0.1:" + std::to_string(http.port()) + GetParam().path});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("ページが大きすぎるため、最初の" + std::to_string(kMaxPageBytes) +
                            "バイトだけを読み込みました"),
            std::string::npos)
      << result.out.substr(0, 400);
  EXPECT_NE(result.out.find("PAGE START"), std::string::npos);
  ExpectBoundedMemory(result, kMaxPageBytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostilePageTest,
                         ::testing::Values(PageCase{"/endless"}, PageCase{"/huge"}),
                         [](const auto& info) { return std::string(info.param.path + 1); });

TEST_F(HostilePeersTest, APageWithinTheLimitCarriesNoNotice) {
  HostilePeer http(dir.path(), "http", {});
  const ProcessResult result =
      Tovi({"web", "fetch", "http://127.0.0.1:" + std::to_string(http.port()) + "/small"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("PAGE START"), std::string::npos);
  EXPECT_EQ(result.out.find("ページが大きすぎる"), std::string::npos);
}

}  // namespace
}  // namespace tovi::testing
