#include "text/code_page.h"

#include <gtest/gtest.h>

#include "support/iconv_reference.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

TEST(CodePageTest, RoundTripsJapaneseAndCodePage932Extensions) {
  // "①" and "㈱" exist only in code page 932, not in plain JIS X 0208.
  const std::string utf8 = "メール①㈱ｶﾞ～abc";
  const std::string sjis = Utf8ToSjis(utf8);
  EXPECT_EQ(sjis.substr(0, 6), "\x83\x81\x81\x5B\x83\x8B");
  EXPECT_EQ(SjisToUtf8(sjis), utf8);
}

TEST(CodePageTest, CharactersWithoutShiftJisFormBecomeGeta) {
  EXPECT_EQ(Utf8ToSjis("a😀b"), "a" + std::string(kSjisGeta) + "b");
  EXPECT_EQ(Utf8ToSjis("a\xFF"
                       "b"),
            "a" + std::string(kSjisGeta) + "b");
  EXPECT_EQ(SjisToUtf8("a\x81"), "a〓");  // a lead byte cut off by the end
}

// ASCII skips iconv: every byte below 0x80, controls and NUL among them, must still come out
// as iconv gives it, alone and beside a character that does go through iconv.
TEST(CodePageTest, AsciiConvertsAsIconvConvertsIt) {
  std::string ascii;
  for (int byte = 0; byte < 0x80; ++byte) ascii += static_cast<char>(byte);
  for (const std::string& text : {ascii, std::string(), ascii + "\x82\xA0", "\x82\xA0" + ascii}) {
    EXPECT_EQ(SjisToUtf8(text), testing::IconvReference("CP932", "UTF-8", text));
  }
  for (const std::string& text : {ascii, ascii + "あ", "あ" + ascii}) {
    EXPECT_EQ(Utf8ToSjis(text), testing::IconvReference("UTF-8", "CP932", text));
  }
}

// And the first byte above ASCII is iconv's, as every other: alone, beside ASCII or not.
TEST(CodePageTest, SingleHighBytesConvertAsIconvConvertsThem) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    for (const std::string& text : {std::string(1, static_cast<char>(byte)),
                                    "ab" + std::string(1, static_cast<char>(byte)) + "cd"}) {
      const std::optional<std::string> iconv_form = testing::IconvReference("CP932", "UTF-8", text);
      if (iconv_form) {
        EXPECT_EQ(SjisToUtf8(text), *iconv_form) << byte;
      }
      EXPECT_NE(SjisToUtf8(text), text) << byte;
      EXPECT_NE(Utf8ToSjis(text), text) << byte;  // never valid UTF-8 on its own
    }
  }
}

TEST(CodePageTest, SjisLiteralIsConvertedOnceAndStable) {
  const std::string& first = Sjis("開始");
  EXPECT_EQ(first, "\x8A\x4A\x8E\x6E");
  EXPECT_EQ(&Sjis("開始"), &first);
}

TEST(CodePageTest, ConvertsFromAndToOtherCharsets) {
  std::string out;
  ASSERT_TRUE(ConvertToSjis("EUC-JP", "\xA4\xA2", out));
  EXPECT_EQ(out, Sjis("あ"));
  ASSERT_TRUE(ConvertFromSjis("UTF-8", Sjis("あ"), out));
  EXPECT_EQ(out, "あ");
  EXPECT_FALSE(ConvertToSjis("NO-SUCH-CHARSET", "x", out));
  EXPECT_EQ(out, "x");
}

}  // namespace
}  // namespace tovi
