#include <gtest/gtest.h>

#include "cli/input_pieces.h"
#include "cli_fixture.h"
#include "text/code_page.h"
#include "text/jconvert.h"

namespace tovi {
namespace {

class TextCommandTest : public ::testing::Test, public testing::CliFixture {
 protected:
  // A settings file of the program folder, written in Shift_JIS as the program keeps it.
  void WriteSettings(std::string_view utf8) {
    testing::WriteFile(home() / "tovi.ini", Utf8ToSjis(utf8));
  }
  std::string WriteInput(std::string_view name, std::string_view bytes) {
    testing::WriteFile(dir / name, std::string(bytes));
    return (dir / name).string();
  }
};

TEST_F(TextCommandTest, DetectAndConvertWorkOnRawBytes) {
  const std::string jis = "\x1B$B$\";z\x1B(B!";  // あ字!
  const std::string file = WriteInput("jis.txt", jis);
  auto detected = Tovi({"text", "detect", file});
  ASSERT_EQ(detected.exit_code, 0) << detected.err;
  EXPECT_EQ(detected.out, "kcJis\n");
  auto sjis = Tovi({"text", "convert", "--to", "sjis", file});
  ASSERT_EQ(sjis.exit_code, 0) << sjis.err;
  EXPECT_EQ(sjis.out, Utf8ToSjis("あ字!"));
  auto euc = Tovi({"text", "convert", "--to", "euc"}, sjis.out);
  EXPECT_EQ(euc.out, "\xA4\xA2\xBB\xFA!");
  EXPECT_EQ(Tovi({"text", "detect"}, euc.out).out, "kcEuc\n");
  EXPECT_EQ(Tovi({"text", "detect"}, "").out, "kcAscii\n");
  EXPECT_EQ(Tovi({"text", "detect"}, std::string("ab\0cd", 5)).out, "kcBinary\n");
  EXPECT_EQ(Tovi({"text", "convert", "--to", "jis"}, euc.out).out, "\x1B$B$\";z\x1B(J!");
}

// Files longer than the pieces the command reads, each with a character or escape cut by a
// piece's end and a character cut by the end of the file, from a file and from stdin: the same
// bytes as the conversion of the whole text.
TEST_F(TextCommandTest, ConvertGivesTheWholeTextsBytesAcrossThePiecesItReads) {
  struct Case {
    const char* name;
    std::string start;   // decides the code
    std::string filler;  // two bytes, repeated up to the piece's end
    std::string across;  // begins one, two or three bytes before the piece's end
    std::string last;    // ends the file
    int target;
  } cases[] = {
      {"EUC-JP kana and sound mark", "\xF5\xA1", "\xA4\xA2", "\x8E\xB6\x8E\xDE", "\xA4", kcJis},
      {"EUC-JP kanji", "\xF5\xA1", "\xA4\xA2", "\xB4\xC1\xB4\xC1", "\x8E", kcSjis},
      {"JIS escape", "\x1B$B", "4A", "\x1B(Ba\x1B$B", "\x1B$", kcSjis},
      {"JIS pair", "\x1B$B", "4A", "4A4A", "4", kcEuc},
      {"Shift_JIS kana and sound mark", "\x88\x9F", "\x82\xA0", "\xB6\xDE\xB6\xDE", "\x88", kcJis},
      {"Shift_JIS kanji", "\x88\x9F", "\x82\xA0", "\x88\x9F\x88\x9F", "\x88", kcEuc},
  };
  for (const Case& c : cases) {
    for (std::size_t before = 1; before <= 3; ++before) {
      std::string text = c.start;
      while (text.size() + before + 2 <= cli::kInputPieceSize) text += c.filler;
      text.append(cli::kInputPieceSize - before - text.size(), 'x');
      text += c.across;
      while (text.size() < 2 * cli::kInputPieceSize + 100) text += c.filler;
      text += c.last;
      const std::string expected = ConvertCode(text, c.target);
      const std::string to = c.target == kcJis ? "jis" : c.target == kcEuc ? "euc" : "sjis";
      const auto from_file = Tovi({"text", "convert", "--to", to, WriteInput("in.txt", text)});
      EXPECT_EQ(from_file.exit_code, 0) << from_file.err;
      EXPECT_TRUE(from_file.out == expected) << c.name << " " << before;
      const auto from_stdin = Tovi({"text", "convert", "--to", to}, text);
      EXPECT_TRUE(from_stdin.out == expected) << c.name << " " << before << " from stdin";
    }
  }
}

// A full disk and a reader that has gone are failures of the work, said as such, not output
// silently cut short.
TEST_F(TextCommandTest, ConvertReportsOutputThatCannotBeWritten) {
  const std::string file = WriteInput("big.txt", std::string(4 << 20, 'a') + "\xF5\xA1");
  const std::string tovi = std::string(TOVI_EXECUTABLE) + " --home " + home().string() +
                           " text convert --to sjis " + file;
  struct Case {
    std::string shell_line;
    std::string reason;
  } cases[] = {
      {"exec " + tovi + " > /dev/full", "No space left on device"},
      {tovi + " | true; exit ${PIPESTATUS[0]}", "Broken pipe"},
  };
  for (const Case& c : cases) {
    const auto result = testing::RunProcess({"bash", "-c", c.shell_line});
    EXPECT_EQ(result.exit_code, 1) << c.shell_line;
    EXPECT_NE(result.err.find("error: cannot write the output: " + c.reason), std::string::npos)
        << result.err;
  }
}

TEST_F(TextCommandTest, BadArgumentsAreUsageErrors) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"text"},
           {"text", "shout"},
           {"text", "convert", "--to", "utf8"},
           {"text", "convert"},
           {"text", "detect", (dir / "missing.txt").string()},
           {"text", "detect", "a", "b"},
       }) {
    auto result = Tovi(args);
    EXPECT_EQ(result.exit_code, 2) << args.back();
    EXPECT_NE(result.err.rfind("error: "), std::string::npos) << args.back();
  }
}

TEST_F(TextCommandTest, FilterUsesTheProgramFolderSettings) {
  WriteSettings(
      "[Form1\\内蔵フィルター]\n"
      "16=1\n65=1\n23=1\n112=1\n10=1\n107=1\n12=1\n11=1\n27=0\n58=1\n54=1\n55=1\n7=1\n"
      "8=◆に置換え\n"
      "[Form1\\繰り返し文字の削除リスト]\n31_ItemCount=2\n31_Item0=■■\n31_Item1=##\n");
  const std::string mail =
      "> 引用\r\n"
      "お知らせ。\tＡＢです、ＣＤＥＦＧＨ\r\n"
      "##########\r\n"
      "■■■□ ┃詳細は http://example.jp/a?b=1 まで\r\n";
  auto filtered = Tovi({"text", "filter", WriteInput("mail.txt", mail)});
  ASSERT_EQ(filtered.exit_code, 0) << filtered.err;
  // 。 and 、 become ． and ， (the full-stop deletion is off), which then join the runs of
  // full-width letters: "．ＡＢ" is short enough to stay under the J-PHONE optimisation.
  EXPECT_EQ(filtered.out, "◆お知らせ．ＡＢです,CDEFGH◆#◆■□詳細はまで◆");
}

TEST_F(TextCommandTest, FilterWithEveryStepOffOnlyDropsCarriageReturns) {
  WriteSettings(
      "[Form1\\内蔵フィルター]\n"
      "16=0\n65=0\n23=0\n10=0\n107=0\n12=0\n11=0\n27=0\n58=0\n7=0\n");
  auto filtered = Tovi({"--sjis", "text", "filter"}, Utf8ToSjis("> a\tｂ http://x ─\r\nＺ"));
  ASSERT_EQ(filtered.exit_code, 0) << filtered.err;
  // 句読点変換 is not stored and starts on.
  EXPECT_EQ(filtered.out, Utf8ToSjis("> a\tｂ http://x ─\nＺ"));
}

}  // namespace
}  // namespace tovi
