#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "text/code_page.h"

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
