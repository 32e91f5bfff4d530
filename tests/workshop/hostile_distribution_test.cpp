// `tovi scripts update` against a distribution server that offers too large a file, or scripts
// whose registration run never ends or eats memory, and the update stopped by Ctrl-C.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "cli/cli_fixture.h"
#include "text/code_page.h"
#include "workshop/ftp_test_server.h"

namespace tovi {
namespace {

namespace fs = std::filesystem;
using testing::FtpTestServer;
using testing::ReadFile;
using testing::WriteFile;

// Runs `tovi` commands against a live FTP server whose folder holds a script that is too large or
// does not end by itself. The tests store the server's address and login with `config set`, put
// the script on the server, start `scripts update`, and judge by the exit code, the error text,
// the files in Script/ and the output of `scripts list`. Limits and login go in first, since the
// update works from the stored settings.
constexpr const char* kEndless = "begin while True do begin end; end.\r\n";

std::string HugeScript() {
  // The first line is a complete script and the rest is comment, so size alone sets this file
  // apart: at least 307200 bytes against the 65536 that the Huge case allows.
  std::string script = "begin Title('Huge'); end.\r\n";
  while (script.size() < 300 * 1024) script += "// padding padding padding padding padding\r\n";
  return script;
}

class HostileDistributionTest : public ::testing::Test, public testing::CliFixture {
 protected:
  void SetUp() override {
    server = std::make_unique<FtpTestServer>(dir / "server");
    Set("DistributionServer", "127.0.0.1");
    Set("DistributionPort", std::to_string(server->port()));
    Set("DistributionUser", testing::kFtpUser);
    // The password is passed apart from the argument list, ended by a line feed, unlike the other
    // values.
    auto password =
        Tovi({"config", "set", "DistributionPassword"}, std::string(testing::kFtpPassword) + "\n");
    ASSERT_EQ(password.exit_code, 0) << password.err;
  }
  // An ASSERT here leaves only this helper: the failure is recorded and the calling test goes on.
  void Set(const std::string& key, const std::string& value) {
    auto set = Tovi({"config", "set", key, value});
    ASSERT_EQ(set.exit_code, 0) << set.err;
  }

  std::unique_ptr<FtpTestServer> server;
};

struct UpdateCase {
  const char* name;
  std::string script;
  const char* key;  // the limit the case sets
  const char* value;
  // 0 for the oversized file, which does not fail the update as a whole; 1 when the registration
  // run is stopped.
  int exit_code;
  const char* error;
  bool kept;  // the downloaded file stays in Script/
};

class HostileUpdateTest : public HostileDistributionTest,
                          public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(HostileUpdateTest, TheScriptStopsAtTheLimitAndIsNotRegistered) {
  const UpdateCase& c = GetParam();
  Set(c.key, c.value);
  WriteFile(dir / "server" / (std::string(c.name) + ".KPX"), c.script);
  auto update = Tovi({"scripts", "update"});
  EXPECT_EQ(update.exit_code, c.exit_code) << update.err;
  EXPECT_NE(update.err.find(c.error), std::string::npos) << update.err;
  EXPECT_EQ(fs::exists(home() / "Script" / (std::string(c.name) + ".KPX")), c.kept);
  EXPECT_EQ(Tovi({"scripts", "list"}).out.find(c.name), std::string::npos);
}

// Huge is turned away at the download, so nothing is kept. The other two are downloaded and then
// stopped while running, so their files stay. Greedy doubles a 2-byte string: after 19 rounds it
// holds 1048576 bytes, and the next round would pass the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileUpdateTest,
    ::testing::Values(UpdateCase{"Huge", HugeScript(), "MaxDownloadBytes", "65536", 0,
                                 "the file is larger than MaxDownloadBytes (65536 bytes)", false},
                      UpdateCase{"Endless", kEndless, "ScriptTimeLimit", "1", 1,
                                 "実行時間の制限(1秒)を超えたのでスクリプトを止めました", true},
                      UpdateCase{
                          "Greedy",
                          "var s: String;\r\nbegin s := 'ab'; while True do s := s + s; end.\r\n",
                          "MaxScriptBytes", "1048576", 1, "文字列が制限(1048576バイト)を超えました",
                          true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileDistributionTest, CtrlCStopsTheUpdateInARegistrationRunWithoutTimeLimit) {
  // With 0 no time limit applies, so the endless loop has to be ended by the signal sent below.
  Set("ScriptTimeLimit", "0");
  WriteFile(dir / "server" / "Endless.KPX", kEndless);
  const fs::path err_file = dir / "update.err";
  // The update runs in a child process of the test's own, because the signal needs its pid while
  // it is still running.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::freopen(err_file.c_str(), "w", stderr);
    const std::string home_dir = home().string();
    ::execl(TOVI_EXECUTABLE, TOVI_EXECUTABLE, "--home", home_dir.c_str(), "scripts", "update",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The registration run starts once the download is in place.
  for (int i = 0; i < 600 && !fs::exists(home() / "Script" / "Endless.KPX"); ++i) {
    // 600 waits of 50 ms bound this to about 30 seconds if the file does not appear.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGINT);
  int status = 0;
  for (int i = 0; i < 600 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!WIFEXITED(status)) {
    ::kill(pid, SIGKILL);  // it ignored the signal: the check below fails
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(WIFEXITED(status));
  // An exit status of 1 shows that the program ended by itself; the default action of SIGINT would
  // have killed it without one.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = ReadFile(err_file);
  EXPECT_NE(err.find("interrupted"), std::string::npos) << err;
  // The file is already in Script/ when the signal comes, yet the title must not show up as
  // registered.
  EXPECT_EQ(Tovi({"scripts", "list"}).out.find("Endless"), std::string::npos);
}

}  // namespace
}  // namespace tovi
