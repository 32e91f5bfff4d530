#include "text/user_text.h"

#include <gtest/gtest.h>

#include "text/code_page.h"

namespace tovi {
namespace {

TEST(UserTextTest, RecognisesUtf8AndLeavesOtherFilesAsTheyAre) {
  const std::string sjis = Utf8ToSjis("ニュース速報");
  struct Case {
    const char* what;
    std::string bytes;
    std::string sjis;
    bool converted;
  } cases[] = {
      {"UTF-8", "Category('ニュース');", Utf8ToSjis("Category('ニュース');"), true},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFx := '速報';", Utf8ToSjis("x := '速報';"),
       true},
      {"an ASCII file with a byte-order mark",
       "\xEF\xBB\xBF"
       "begin",
       "begin", true},
      {"Shift_JIS", sjis, sjis, false},
      {"ASCII", "begin\r\nend.\r\n", "begin\r\nend.\r\n", false},
      // Not UTF-8 though every byte pattern looks close: an overlong '/', a surrogate half.
      {"an overlong form", "a\xC0\xAF", "a\xC0\xAF", false},
      {"a surrogate", "a\xED\xA0\x80", "a\xED\xA0\x80", false},
      {"a cut sequence", "a\xE3\x81", "a\xE3\x81", false},
  };
  for (const Case& c : cases) {
    const UserText text = UserTextToSjis(c.bytes);
    EXPECT_EQ(text.sjis, c.sjis) << c.what;
    EXPECT_EQ(text.converted, c.converted) << c.what;
    EXPECT_TRUE(text.replaced_lines.empty()) << c.what;
  }
}

TEST(UserTextTest, NamesTheLinesWhereACharacterHadNoShiftJisForm) {
  // A "〓" of the writer's own is no replacement; the sushi and the rare kanji are.
  const UserText text = UserTextToSjis("a := '〓';\r\nb := '🍣';\r\nc;\nd := '𠮷'");
  EXPECT_TRUE(text.converted);
  EXPECT_EQ(text.replaced_lines, (std::vector<std::size_t>{2, 4}));
  EXPECT_EQ(SjisToUtf8(text.sjis), "a := '〓';\r\nb := '〓';\r\nc;\nd := '〓'");
}

}  // namespace
}  // namespace tovi
