/*
 * Checks FullToHalf, which maps full-width Shift_JIS characters to half-width ones and keeps those
 * without such a form.
 */
#include "text/half_width.h"

#include <gtest/gtest.h>

#include "text/code_page.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

TEST(FullToHalfTest, MapsLettersDigitsSymbolsKatakanaAndSpace) {
  // Voiced kana become two characters, the base and its mark, so "ガ" gives "ｶﾞ". Both "￥" and "＼"
  // become a backslash, so the mapping cannot be reversed.
  struct Case {
    const char* full;
    const char* half;
  } cases[] = {
      {"ＡＢＣｘｙｚ０１９", "ABCxyz019"},
      {"！＃＄％＆（）＊＋，－．／：；＜＝＞？＠［］＾＿｛｜｝～", "!#$%&()*+,-./:;<=>?@[]^_{|}~"},
      {"”’￥＼", "\"'\\\\"},
      {"　", " "},
      {"アイウエオンヲァッ", "ｱｲｳｴｵﾝｦｧｯ"},
      {"ガパヴ", "ｶﾞﾊﾟｳﾞ"},
      {"ダヂヅデドバビブベボピ", "ﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞﾋﾟ"},
      {"。「」、・ー゛゜", "｡｢｣､･ｰﾞﾟ"},
      // No half-width form: kept as they are.
      {"ひらがな漢字ヵヶヮ■", "ひらがな漢字ヵヶヮ■"},
      {"abc ｱ", "abc ｱ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SjisToUtf8(FullToHalf(Sjis(c.full))), c.half) << c.full;
  }
}

TEST(FullToHalfTest, CutCharacterAtTheEndIsKept) {
  const std::string text = Sjis("Ａ") + "\x82";
  EXPECT_EQ(FullToHalf(text), "A\x82");
  EXPECT_EQ(FullToHalf(""), "");
}

}  // namespace
}  // namespace tovi
