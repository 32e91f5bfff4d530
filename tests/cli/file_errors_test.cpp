// The program folder's files as they can go wrong: a lock that cannot be taken, a settings path
// that is no file, a settings file that holds no settings. Each says what is wrong, and nothing
// of the user's file is lost.

#include <gtest/gtest.h>

#include <filesystem>

#include "cli_fixture.h"
#include "text/code_page.h"

namespace tovi::testing {
namespace {

namespace fs = std::filesystem;

class FileErrorsTest : public ::testing::Test, public CliFixture {
 protected:
  // The program folder is made in advance, so that a test can put an obstacle at the lock or
  // settings path before the program first runs.
  void SetUp() override {
    fs::create_directories(home());
    fs::create_directories(dir / "mailbox");
  }
  // One relay pass that reads from and writes to local folders, so that no mail server is needed.
  ProcessResult RunOffline() {
    return Tovi({"run", "--once", "--mailbox", (dir / "mailbox").string(), "--outbox",
                 (dir / "outbox").string()});
  }
};

TEST_F(FileErrorsTest, ALockThatCannotBeTakenIsNamedNotTakenForARunningProgram) {
  // A directory at the lock's path cannot be opened for writing as a file, which yields the
  // system's text "Is a directory".
  fs::create_directories(home() / ".tovi.lock");
  const std::string reason = "cannot use the lock file " + (home() / ".tovi.lock").string();
  // Both a relay run and a change of a setting need the lock, so both must fail in the same way.
  for (const ProcessResult& result : {RunOffline(), Tovi({"config", "set", "最大分割数", "5"})}) {
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("error: " + reason + ": Is a directory"), std::string::npos)
        << result.err;
    // This failure must not be mistaken for a lock that another instance holds.
    EXPECT_EQ(result.err.find("running"), std::string::npos) << result.err;
  }
}

TEST_F(FileErrorsTest, ASettingsPathThatIsNoFileIsNamed) {
  fs::create_directories(home() / "tovi.ini");
  for (const ProcessResult& result : {RunOffline(), Tovi({"config", "list"})}) {
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("設定ファイル" + (home() / "tovi.ini").string() +
                              "がファイルではありません"),
              std::string::npos)
        << result.err;
  }
  EXPECT_TRUE(fs::is_directory(home() / "tovi.ini"));
}

TEST_F(FileErrorsTest, ASettingsFileThatHoldsNoSettingsIsKeptBeforeItIsReplaced) {
  // The length of 16 is needed because the literal contains zero bytes; without it the string
  // would end at the first of them.
  const std::string garbage = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "not settings";
  WriteFile(home() / "tovi.ini", garbage);
  const ProcessResult result = RunOffline();
  EXPECT_NE(result.err.find("設定ファイルを設定として読めないため、" +
                            (home() / "tovi.ini.bad").string() + "に控えを残し"),
            std::string::npos)
      << result.err;
  // The copy must match byte for byte, zero bytes included, before the original may be replaced.
  EXPECT_EQ(ReadFile(home() / "tovi.ini.bad"), garbage);
  EXPECT_NE(ReadFile(home() / "tovi.ini"), garbage);
}

TEST_F(FileErrorsTest, AnEmptyOrPartialSettingsFileIsNoDamage) {
  // Settings that are merely missing are no reason to set the file aside. The rounds share one
  // folder, so a .bad file from any of them would fail the check.
  for (const std::string& content :
       {std::string(""), std::string("\r\n"), Utf8ToSjis("[Form1\\基本設定]\r\n84=3\r\n")}) {
    WriteFile(home() / "tovi.ini", content);
    RunOffline();
    EXPECT_FALSE(fs::exists(home() / "tovi.ini.bad")) << content;
  }
}

}  // namespace
}  // namespace tovi::testing
