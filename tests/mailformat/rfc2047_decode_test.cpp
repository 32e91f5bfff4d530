// Encoded words in received headers: both encodings, any charset, the blanks between words,
// and malformed words left as they came.

#include "mailformat/rfc2047_decode.h"

#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include "mailformat/gmime_handles.h"
#include "text/base64.h"
#include "text/code_page.h"
#include "text/jconvert.h"

namespace tovi {
namespace {

std::string JisWord(const std::string& utf8) {
  return "=?ISO-2022-JP?B?" + Base64Encode(SjisToJis(Utf8ToSjis(utf8))) + "?=";
}

struct WordCase {
  std::string raw;
  std::string utf8;  // what the relay reads, in UTF-8 for the table
};

class DecodeHeaderWordsTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(DecodeHeaderWordsTest, DecodesIntoShiftJis) {
  EXPECT_EQ(SjisToUtf8(DecodeHeaderWords(GetParam().raw)), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeHeaderWordsTest,
    ::testing::Values(WordCase{JisWord("①番の会議"), "①番の会議"},  // the NEC row survives
                      WordCase{"=?utf-8?b?44Gn44GZ?=", "です"},
                      WordCase{"=?UTF-8?Q?=E4=BB=B6=E5=90=8D?=", "件名"},
                      WordCase{"=?us-ascii?q?a_b=3Dc?=", "a b=c"},
                      WordCase{"=?us-ascii?q?a=ZZ=4?=", "a=ZZ=4"},  // "=" without two digits stays
                      WordCase{"=?UTF-8*ja?Q?=E4=BB=B6?=", "件"},   // a language after the charset
                      WordCase{"=?Shift_JIS?B?" + Base64Encode(Utf8ToSjis("㈱")) + "?=", "㈱"},
                      // Blanks between two words go, blanks beside plain text stay.
                      WordCase{"=?utf-8?q?a?= \t =?utf-8?q?b?=", "ab"},
                      WordCase{"x =?utf-8?q?a?= y", "x a y"},
                      WordCase{"=?utf-8?q?a?=\r\n =?utf-8?q?b?=", "ab"},
                      WordCase{"  lead and trail  ", "  lead and trail  "},
                      // Not words: left as they came.
                      WordCase{"=?utf-8?x?abc?=", "=?utf-8?x?abc?="},
                      WordCase{"=?utf-8?q?open", "=?utf-8?q?open"}, WordCase{"=?", "=?"},
                      WordCase{"", ""},
                      // Plain text around words is read by its own bytes.
                      WordCase{"会議 " + JisWord("の件"), "会議 の件"}));

// GMime's decoder is not used: for these, which phones and Japanese mailers send, it gives
// other text. Should a GMime release come to read them as we do, this test says so.
TEST(DecodeHeaderWordsTest, GMimeReadsThePhonesWordsOtherwise) {
  InitGMime();
  const std::string cases[] = {
      JisWord("①番の会議"),
      "=?Shift_JIS?B?" + Base64Encode(Utf8ToSjis("㈱～")) + "?=",
      Utf8ToSjis("会議") + " x",
      "=?us-ascii?q?a=ZZ=4?=",
  };
  for (const std::string& raw : cases) {
    const std::string gmime = GText(g_mime_utils_header_decode_text(nullptr, raw.c_str())).str();
    EXPECT_NE(Utf8ToSjis(gmime), DecodeHeaderWords(raw)) << raw;
  }
}

}  // namespace
}  // namespace tovi
