// `tovi run` and `tovi send-test` as a user runs them, offline over folders.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>

#include "cli/cli_fixture.h"
#include "mail/relay_fixture.h"
#include "support/child_process.h"

namespace tovi::testing {
namespace {

namespace fs = std::filesystem;

// Runs the program on copies of the sample settings and mails, because a run empties its mailbox
// folder and writes tovi.ini back; the examples in the source tree stay as they are for the next
// test.
class RunCommandTest : public CliFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    // The folders come first: copy_file does not create missing parent directories.
    fs::create_directories(home());
    fs::copy_file(fs::path(TOVI_SOURCE_DIR) / "examples" / "tovi.ini", home() / "tovi.ini");
    fs::create_directories(dir / "mailbox");
    for (const auto& entry :
         fs::directory_iterator(fs::path(TOVI_SOURCE_DIR) / "examples" / "mail")) {
      fs::copy_file(entry.path(), dir / "mailbox" / entry.path().filename());
    }
  }
  // A folder that does not exist counts as 0, since directory_iterator would throw on it. An
  // outbox can therefore be counted even if a run never created it.
  std::size_t Count(const fs::path& folder) {
    return fs::exists(folder) ? std::distance(fs::directory_iterator(folder), {}) : 0;
  }
};

TEST_F(RunCommandTest, OnceRelaysTheSampleMailsIntoTheOutbox) {
  ProcessResult result = Tovi({"run", "--once", "--mailbox", (dir / "mailbox").string(), "--outbox",
                               (dir / "outbox").string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Relayed mails leave the mailbox folder, so 0 here means each sample was taken.
  EXPECT_EQ(Count(dir / "mailbox"), 0u);
  ASSERT_GE(Count(dir / "outbox"), 3u);
  const std::string first = ReadFile(dir / "outbox" / "000001.eml");
  EXPECT_EQ(ReceivedHeader(first, "To"), "phone@mobile.example.ne.jp");
  EXPECT_NE(result.err.find("受信タイマー終了"), std::string::npos);
  EXPECT_NE(ReadFile(home() / "tovi.ini").size(), 0u);
}

TEST_F(RunCommandTest, RefusesHalfAFolderPairAndAMissingMailbox) {
  // The mailbox folder exists, so exit code 2 can only come from the absent --outbox. The second
  // run gives both options and fails on the folder instead.
  ProcessResult half = Tovi({"run", "--once", "--mailbox", (dir / "mailbox").string()});
  EXPECT_EQ(half.exit_code, 2);
  EXPECT_NE(half.err.find("error: --mailbox and --outbox go together"), std::string::npos);
  ProcessResult missing = Tovi({"run", "--once", "--mailbox", (dir / "nowhere").string(),
                                "--outbox", (dir / "outbox").string()});
  EXPECT_EQ(missing.exit_code, 2);
}

TEST_F(RunCommandTest, SettingsMissingAreSettingsNotValid) {
  // An empty file replaces the sample settings while the mailbox stays valid, which leaves the
  // settings as the only cause of exit code 6. The 3 sample mails still being there shows that the
  // run stopped before taking one.
  WriteFile(home() / "tovi.ini", "");
  ProcessResult result = Tovi({"run", "--once", "--mailbox", (dir / "mailbox").string(), "--outbox",
                               (dir / "outbox").string()});
  EXPECT_EQ(result.exit_code, 6);
  EXPECT_NE(result.err.find("error: the settings are not valid"), std::string::npos);
  EXPECT_EQ(Count(dir / "mailbox"), 3u);
}

TEST_F(RunCommandTest, TermEndsTheRelayAfterItsTickAndSavesTheSettings) {
  fs::remove(home() / "tovi.ini.bak");
  const std::string before = ReadFile(home() / "tovi.ini");
  // Without --once the relay keeps running, so it is started as a child that the test can stop,
  // not through Tovi, which returns only with an exit code.
  ChildProcess relay({TOVI_EXECUTABLE, "--home", home().string(), "run", "--mailbox",
                      (dir / "mailbox").string(), "--outbox", (dir / "outbox").string()},
                     "/dev/null", Piped::kNone, {{"XDG_DATA_HOME", (dir / "data").string()}});
  // The first tick empties the mailbox; then the relay waits for its next interval.
  EXPECT_TRUE(WaitUntil([&] { return Count(dir / "mailbox") == 0; }));
  const int status = relay.Stop();
  // WEXITSTATUS means something only if the process exited by itself; one killed by the signal
  // would fail here.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Count(dir / "mailbox"), 0u);
  EXPECT_NE(ReadFile(home() / "tovi.ini"), before);  // written back at the end
}

// Only an outbox is given: the rule that the two folders go together holds for run, not for
// send-test.
TEST_F(RunCommandTest, SendTestWritesTheTestMail) {
  ProcessResult result = Tovi({"send-test", "--outbox", (dir / "outbox").string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(ReceivedHeader(ReadFile(dir / "outbox" / "000001.eml"), "Subject"), "送信テスト");
}

}  // namespace
}  // namespace tovi::testing
