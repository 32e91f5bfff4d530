// `tovi scripts ...` on a program folder of its own: the rows it registers and how the list
// changes, as the window's registration page would leave them.

#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "text/code_page.h"
#include "text/jconvert.h"

namespace tovi::testing {
namespace {

// Each test starts from a program folder of its own, changes it through `tovi scripts` commands,
// and reads the result back from the list output, the stored files or a relay run.
class ScriptsCommandTest : public ::testing::Test, public CliFixture {
 protected:
  std::filesystem::path Script(const std::string& file, const std::string& utf8) {
    // The file lies outside the program folder, so a copy in Script/ can only have come from
    // registering it.
    const auto path = dir / "outside" / file;
    WriteFile(path, Utf8ToSjis(utf8));
    return path;
  }
  std::string List() {
    const ProcessResult result = Tovi({"scripts", "list"});
    // A failed expectation does not stop the test; the output is still returned, and the caller's
    // comparison reports it too.
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
  }
};

TEST_F(ScriptsCommandTest, RegisteredScriptsGetTheirDeclaredRows) {
  // The script declares every column itself: 730 with diClock becomes 07:30, and dwMon + dwFri
  // becomes 月金. The option list ",B" begins with an empty item, and the row then shows 選択してください.
  const auto clock =
      Script("clock.KPX",
             "begin\r\n Title('c'); Memo('朝'); Category('ニュース'); Register('NEWS');\r\n"
             " DefaultInterval(diClock, 730, dwMon + dwFri); SetKPXOption(',B');\r\nend.\r\n");
  // Declares only a title and a memo, so its row shows the defaults: 通常, no time, no command, no
  // option, 毎日 and 汎用.
  const auto plain = Script("plain.KPX", "begin Title('p'); Memo('m'); end.\r\n");
  ProcessResult result = Tovi({"scripts", "register", clock.string(), plain.string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // The columns are state, name, start, time, menu command, option, days, category and memo,
  // separated by tabs; an empty column keeps its tab.
  EXPECT_EQ(List(),
            "on\tclock\t指定時間\t07:30\tNEWS\t選択してください\t月金\tニュース\t朝\n"
            "on\tplain\t通常\t\t\t\t毎日\t汎用\tm\n");
  EXPECT_TRUE(std::filesystem::exists(home() / "Script" / "clock.KPX"));

  ASSERT_EQ(Tovi({"scripts", "disable", "clock"}).exit_code, 0);
  ASSERT_EQ(Tovi({"scripts", "remove", "plain"}).exit_code, 0);
  // Disabling keeps the row with all its values and only changes "on" to "off", while removing
  // takes the row out of the list.
  EXPECT_EQ(List(), "off\tclock\t指定時間\t07:30\tNEWS\t選択してください\t月金\tニュース\t朝\n");
  EXPECT_TRUE(std::filesystem::exists(home() / "Script" / "plain.KPX"));  // the file stays

  // The setup registers the folder again, the removed script included.
  ASSERT_EQ(Tovi({"scripts", "setup"}).exit_code, 0);
  EXPECT_NE(List().find("\tplain\t"), std::string::npos);
}

TEST_F(ScriptsCommandTest, FailuresAreReportedWithTheirExitCodes) {
  const auto broken = Script("broken.KPX", "begin Nonsense(; end.\r\n");
  const auto plain = Script("plain.KPX", "begin Title('p'); Memo('m'); end.\r\n");
  // The broken script comes first and the sound one after it in the same command. The empty list
  // below shows that the failure keeps both out.
  ProcessResult result = Tovi({"scripts", "register", broken.string(), plain.string()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("error: "), std::string::npos);
  EXPECT_EQ(List(), "");

  // A file that is not there and an unknown subcommand are usage errors with exit code 2; a
  // well-formed command naming a script that is not registered gives 1.
  EXPECT_EQ(Tovi({"scripts", "register", (dir / "missing.KPX").string()}).exit_code, 2);
  EXPECT_EQ(Tovi({"scripts", "enable", "nothing"}).exit_code, 1);
  EXPECT_EQ(Tovi({"scripts", "frobnicate"}).exit_code, 2);
}

TEST_F(ScriptsCommandTest, ARegisteredMenuScriptAnswersThePhoneInTheRelay) {
  namespace fs = std::filesystem;
  // No command has run yet, so the folder may not exist, and copy_file does not create it.
  fs::create_directories(home());
  fs::copy_file(fs::path(__FILE__).parent_path() / ".." / ".." / "examples" / "tovi.ini",
                home() / "tovi.ini");
  // MenuCheck lets the script answer only a mail that calls ECHO; for ",@ ECHO hello" MenuArg(1)
  // is "hello", which gives "echo:hello".
  const auto echo = Script("Echo.KPX",
                           "begin\r\n Title('e'); Memo('m'); Register('ECHO');\r\n"
                           " if not MenuCheck('ECHO') then exit;\r\n"
                           " Document := 'echo:' + MenuArg(1);\r\nend.\r\n");
  ASSERT_EQ(Tovi({"scripts", "register", echo.string()}).exit_code, 0);
  // The example settings' start character is ",".
  WriteFile(dir / "mailbox" / "1.eml",
            "From: phone@mobile.example.ne.jp\r\nTo: tovi@example.jp\r\nSubject: cmd\r\n\r\n"
            ",@ ECHO hello\r\n");
  // One pass over a folder of mail files, with the replies written to another folder, so no mail
  // server is needed.
  const ProcessResult result = Tovi({"run", "--once", "--mailbox", (dir / "mailbox").string(),
                                     "--outbox", (dir / "outbox").string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::string sent;
  // The order of directory entries is unspecified, so the files are joined and searched as one
  // text.
  for (const auto& entry : fs::directory_iterator(dir / "outbox")) sent += ReadFile(entry.path());
  EXPECT_NE(sent.find("echo:hello"), std::string::npos) << sent;
}

// A script as a Linux editor saves it, the forms other programs leave, and raw bytes.
TEST_F(ScriptsCommandTest, ScriptFilesEnterTheFolderAsShiftJisWhateverTheirForm) {
  namespace fs = std::filesystem;
  // The Japanese category has different bytes in UTF-8 and Shift_JIS, so both the stored file and
  // the listed row show whether a conversion took place.
  const std::string utf8 = "begin Title('n'); Memo('m'); Category('ニュース'); end.\r\n";
  struct Case {
    const char* file;
    std::string bytes;
    std::vector<std::string> options;
    std::string stored;  // the bytes in Script/
    std::string listed_category;
  } cases[] = {
      {"Utf8.KPX", utf8, {}, Utf8ToSjis(utf8), "ニュース"},
      {"Bom.KPX", "\xEF\xBB\xBF" + utf8, {}, Utf8ToSjis(utf8), "ニュース"},
      {"Sjis.KPX", Utf8ToSjis(utf8), {}, Utf8ToSjis(utf8), "ニュース"},
      {"Ascii.KPX",
       "begin Title('a'); Memo('m'); end.\r\n",
       {},
       "begin Title('a'); Memo('m'); end.\r\n",
       "汎用"},
      // --sjis: the bytes are the user's business.
      {"Raw.KPX", utf8, {"--sjis"}, utf8, ""},
  };
  for (const Case& c : cases) {
    const fs::path path = dir / "outside" / c.file;
    WriteFile(path, c.bytes);
    std::vector<std::string> args = {"scripts", "register", path.string()};
    // The options follow the path here, whereas other tests put --sjis ahead of the command; both
    // places have to work.
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProcessResult result = Tovi(args);
    ASSERT_EQ(result.exit_code, 0) << c.file << result.err;
    EXPECT_EQ(ReadFile(home() / "Script" / c.file), c.stored) << c.file;
    const std::string name = fs::path(c.file).stem().string();
    // The raw case leaves the category empty to skip these checks: its UTF-8 bytes are stored
    // untouched, so the row and the shown text are not compared.
    if (!c.listed_category.empty()) {
      EXPECT_NE(List().find(name + "\t通常\t\t\t\t毎日\t" + c.listed_category), std::string::npos)
          << c.file;
      // What the user reads back is UTF-8 again.
      const ProcessResult shown = Tovi({"scripts", "show", name});
      // The byte order mark of Bom.KPX is dropped on storing and must not come back when the
      // script is shown.
      EXPECT_EQ(shown.out, c.bytes.substr(0, 3) == "\xEF\xBB\xBF" ? utf8 : SjisToUtf8(c.stored))
          << c.file;
    }
  }
  EXPECT_EQ(Tovi({"scripts", "show", "Nothing"}).exit_code, 1);
}

TEST_F(ScriptsCommandTest, ACharacterWithoutShiftJisFormIsNamedByFileAndLine) {
  namespace fs = std::filesystem;
  const fs::path path = dir / "outside" / "Sushi.KPX";
  // The sushi character stands on the second line, which is the line number the message has to
  // give.
  WriteFile(path, "begin Title('s'); Memo('m');\n Document := '🍣';\nend.\n");
  const ProcessResult result = Tovi({"scripts", "register", path.string()});
  // A character that cannot be converted is only a warning: the script is registered, with 〓 in
  // its place and the rest of the text, line ends included, unchanged.
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("Sushi.KPX: 2行目にShift_JISにない文字があったので〓にしました"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(SjisToUtf8(ReadFile(home() / "Script" / "Sushi.KPX")),
            "begin Title('s'); Memo('m');\n Document := '〓';\nend.\n");
}

TEST_F(ScriptsCommandTest, AUtf8FileNameBecomesTheShiftJisNameOrIsRefused) {
  namespace fs = std::filesystem;
  const fs::path news = dir / "outside" / "速報.KPX";
  WriteFile(news, "begin Title('n'); Memo('m'); end.\n");
  ASSERT_EQ(Tovi({"scripts", "register", news.string()}).exit_code, 0);
  // The name on disk is made of Shift_JIS bytes, so the path is built from converted text; the
  // list turns the name back into UTF-8.
  EXPECT_TRUE(fs::exists(home() / "Script" / (Utf8ToSjis("速報") + ".KPX")));
  EXPECT_NE(List().find("\t速報\t"), std::string::npos);

  const fs::path sushi = dir / "outside" / "🍣.KPX";
  WriteFile(sushi, "begin Title('s'); Memo('m'); end.\n");
  const ProcessResult refused = Tovi({"scripts", "register", sushi.string()});
  // Unlike a character in the contents, one in the file name is not replaced by 〓; the
  // registration fails.
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("ファイル名にShift_JISにない文字があるので登録できません"),
            std::string::npos)
      << refused.err;
}

TEST_F(ScriptsCommandTest, SetupConvertsUtf8FilesCopiedByHandOnceAndKeepsTheOriginal) {
  namespace fs = std::filesystem;
  ASSERT_EQ(Tovi({"scripts", "list"}).exit_code, 0);  // the delivered files
  const std::string utf8 = "begin Title('h'); Memo('手'); end.\n";
  // Written straight into Script/, past the register command, which would have converted it.
  WriteFile(home() / "Script" / "Hand.KPX", utf8);
  const ProcessResult result = Tovi({"scripts", "setup"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("Hand.KPXはUTF-8だったのでShift_JISに変換しました"), std::string::npos)
      << result.err;
  EXPECT_EQ(ReadFile(home() / "Script" / "Hand.KPX"), Utf8ToSjis(utf8));
  // The original bytes stay beside the converted file under an added .utf8 ending.
  EXPECT_EQ(ReadFile(home() / "Script" / "Hand.KPX.utf8"), utf8);
  EXPECT_NE(List().find("\tHand\t通常\t\t\t\t毎日\t汎用\t手"), std::string::npos);
  // Once: the converted file is Shift_JIS now and stays as it is.
  const ProcessResult again = Tovi({"scripts", "setup"});
  EXPECT_EQ(again.err.find("UTF-8だった"), std::string::npos) << again.err;
}

TEST_F(ScriptsCommandTest, ARegisteredUtf8ScriptChangesTheRelayedMail) {
  namespace fs = std::filesystem;
  fs::create_directories(home());
  fs::copy_file(fs::path(__FILE__).parent_path() / ".." / ".." / "examples" / "tovi.ini",
                home() / "tovi.ini");
  const fs::path news = dir / "outside" / "News.KPX";
  // The script is written in UTF-8 but the mail below is in Shift_JIS. ReplaceAll finds 速報 only if
  // registering brought the script's text into the same code as the mail's.
  WriteFile(news, "begin\n Title('n'); Memo('m');\n ReplaceAll('速報', 'EXTRA');\nend.\n");
  ASSERT_EQ(Tovi({"scripts", "register", news.string()}).exit_code, 0);
  WriteFile(dir / "mailbox" / "1.eml",
            "From: news@example.com\r\nTo: tovi@example.jp\r\nSubject: n\r\n"
            "Content-Type: text/plain; charset=Shift_JIS\r\n\r\n" +
                Utf8ToSjis("本日の速報です\r\n"));
  const ProcessResult result = Tovi({"run", "--once", "--mailbox", (dir / "mailbox").string(),
                                     "--outbox", (dir / "outbox").string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::string sent;
  for (const auto& entry : fs::directory_iterator(dir / "outbox")) sent += ReadFile(entry.path());
  // The pieces go out in ISO-2022-JP.
  const std::string text = SjisToUtf8(JisToSjis(sent));
  // The surrounding 本日の and です show that only the searched word was replaced and the rest of the
  // sentence came through.
  EXPECT_NE(text.find("本日のEXTRAです"), std::string::npos) << text;
}

}  // namespace
}  // namespace tovi::testing
