// `tovi scripts ...` on a program folder of its own: the rows it registers and how the list
// changes, as the window's registration page would leave them.

#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "text/code_page.h"

namespace tovi::testing {
namespace {

class ScriptsCommandTest : public ::testing::Test, public CliFixture {
 protected:
  std::filesystem::path Script(const std::string& file, const std::string& utf8) {
    const auto path = dir / "outside" / file;
    WriteFile(path, Utf8ToSjis(utf8));
    return path;
  }
  std::string List() {
    const ProcessResult result = Tovi({"scripts", "list"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
  }
};

TEST_F(ScriptsCommandTest, RegisteredScriptsGetTheirDeclaredRows) {
  const auto clock =
      Script("clock.KPX",
             "begin\r\n Title('c'); Memo('朝'); Category('ニュース'); Register('NEWS');\r\n"
             " DefaultInterval(diClock, 730, dwMon + dwFri); SetKPXOption(',B');\r\nend.\r\n");
  const auto plain = Script("plain.KPX", "begin Title('p'); Memo('m'); end.\r\n");
  ProcessResult result = Tovi({"scripts", "register", clock.string(), plain.string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(List(),
            "on\tclock\t指定時間\t07:30\tNEWS\t選択してください\t月金\tニュース\t朝\n"
            "on\tplain\t通常\t\t\t\t毎日\t汎用\tm\n");
  EXPECT_TRUE(std::filesystem::exists(home() / "Script" / "clock.KPX"));

  ASSERT_EQ(Tovi({"scripts", "disable", "clock"}).exit_code, 0);
  ASSERT_EQ(Tovi({"scripts", "remove", "plain"}).exit_code, 0);
  EXPECT_EQ(List(), "off\tclock\t指定時間\t07:30\tNEWS\t選択してください\t月金\tニュース\t朝\n");
  EXPECT_TRUE(std::filesystem::exists(home() / "Script" / "plain.KPX"));  // the file stays

  // The setup registers the folder again, the removed script included.
  ASSERT_EQ(Tovi({"scripts", "setup"}).exit_code, 0);
  EXPECT_NE(List().find("\tplain\t"), std::string::npos);
}

TEST_F(ScriptsCommandTest, FailuresAreReportedWithTheirExitCodes) {
  const auto broken = Script("broken.KPX", "begin Nonsense(; end.\r\n");
  const auto plain = Script("plain.KPX", "begin Title('p'); Memo('m'); end.\r\n");
  ProcessResult result = Tovi({"scripts", "register", broken.string(), plain.string()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("error: "), std::string::npos);
  EXPECT_EQ(List(), "");

  EXPECT_EQ(Tovi({"scripts", "register", (dir / "missing.KPX").string()}).exit_code, 2);
  EXPECT_EQ(Tovi({"scripts", "enable", "nothing"}).exit_code, 1);
  EXPECT_EQ(Tovi({"scripts", "frobnicate"}).exit_code, 2);
}

TEST_F(ScriptsCommandTest, ARegisteredMenuScriptAnswersThePhoneInTheRelay) {
  namespace fs = std::filesystem;
  fs::create_directories(home());
  fs::copy_file(fs::path(__FILE__).parent_path() / ".." / ".." / "examples" / "tovi.ini",
                home() / "tovi.ini");
  const auto echo = Script("Echo.KPX",
                           "begin\r\n Title('e'); Memo('m'); Register('ECHO');\r\n"
                           " if not MenuCheck('ECHO') then exit;\r\n"
                           " Document := 'echo:' + MenuArg(1);\r\nend.\r\n");
  ASSERT_EQ(Tovi({"scripts", "register", echo.string()}).exit_code, 0);
  // The example settings' start character is ",".
  WriteFile(dir / "mailbox" / "1.eml",
            "From: phone@mobile.example.ne.jp\r\nTo: tovi@example.jp\r\nSubject: cmd\r\n\r\n"
            ",@ ECHO hello\r\n");
  const ProcessResult result = Tovi({"run", "--once", "--mailbox", (dir / "mailbox").string(),
                                     "--outbox", (dir / "outbox").string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::string sent;
  for (const auto& entry : fs::directory_iterator(dir / "outbox")) sent += ReadFile(entry.path());
  EXPECT_NE(sent.find("echo:hello"), std::string::npos) << sent;
}

}  // namespace
}  // namespace tovi::testing
