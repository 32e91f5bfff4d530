// Text in whatever charset a mail declares, or none, arrives in Shift_JIS with the code page
// 932 characters intact; the strict conversion says when a character has no form.

#include "mailformat/mime_charset.h"

#include <gtest/gtest.h>

#include "text/code_page.h"
#include "text/jconvert.h"

namespace tovi {
namespace {

// Half-width kana are left out: ISO-2022-JP has no form for them.
const std::string kSample = "①㈱の会議～";

struct LabelCase {
  const char* label;
  std::string bytes;  // kSample as a mailer labelling it so would send it
};

class MimeTextToSjisTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(MimeTextToSjisTest, ArrivesInShiftJisWithCodePage932Characters) {
  EXPECT_EQ(MimeTextToSjis(GetParam().label, GetParam().bytes), Utf8ToSjis(kSample));
}

INSTANTIATE_TEST_SUITE_P(
    Labels, MimeTextToSjisTest,
    ::testing::Values(LabelCase{"ISO-2022-JP", SjisToJis(Utf8ToSjis(kSample))},
                      LabelCase{"iso-2022-jp-3", SjisToJis(Utf8ToSjis(kSample))},
                      LabelCase{" Shift_JIS ", Utf8ToSjis(kSample)},
                      LabelCase{"windows-31j", Utf8ToSjis(kSample)},
                      LabelCase{"EUC-JP", SjisToEuc(Utf8ToSjis(kSample))},
                      LabelCase{"utf-8", kSample},
                      // No label, or one that promises ASCII: recognised by the bytes.
                      LabelCase{"", kSample}, LabelCase{"us-ascii", Utf8ToSjis(kSample)},
                      LabelCase{"", SjisToJis(Utf8ToSjis(kSample))},
                      // A label iconv does not know: read as undeclared.
                      LabelCase{"x-unknown-charset", kSample}));

TEST(MimeTextToSjisTest, OtherCharsetsGoThroughIconv) {
  EXPECT_EQ(SjisToUtf8(MimeTextToSjis("ISO-8859-1",
                                      "20\xb0"
                                      "C \xd7 2")),
            "20°C × 2");
  EXPECT_EQ(SjisToUtf8(MimeTextToSjis("ISO-8859-1", "caf\xe9")), "caf〓");  // no Shift_JIS form
  EXPECT_EQ(SjisToUtf8(MimeTextToSjis("KOI8-R", "\xf0\xd2\xc9")), "При");
}

TEST(UndeclaredToSjisTest, TakesWhatIsNeitherUtf8NorJisAsShiftJis) {
  EXPECT_EQ(UndeclaredToSjis(Utf8ToSjis("会議")), Utf8ToSjis("会議"));
  EXPECT_EQ(UndeclaredToSjis("plain"), "plain");
  EXPECT_EQ(UndeclaredToSjis(""), "");
}

TEST(ConvertStrictlyTest, RefusesWhatHasNoFormInTheTarget) {
  std::string out;
  ASSERT_TRUE(ConvertStrictly("ISO-2022-JP", "UTF-8", "会議", out));
  EXPECT_EQ(out, "\x1b$B2q5D\x1b(B");
  EXPECT_FALSE(ConvertStrictly("ISO-2022-JP", "UTF-8", "①", out));   // an NEC row character
  EXPECT_FALSE(ConvertStrictly("UTF-8", "UTF-8", "\xe3\x81", out));  // cut short
  ASSERT_TRUE(ConvertStrictly("UTF-8", "UTF-8", "", out));
  EXPECT_EQ(out, "");
}

TEST(HasHighBytesTest, IsTrueOnlyBeyondAscii) {
  EXPECT_FALSE(HasHighBytes("abc\x7f"));
  EXPECT_TRUE(HasHighBytes("abc\x80"));
  EXPECT_FALSE(HasHighBytes(""));
}

}  // namespace
}  // namespace tovi
