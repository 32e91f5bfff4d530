// Encoded words for the headers of a mail to send, as Japanese phones read them: one
// ISO-2022-JP word back in ASCII at its end when every character has a JIS X 0208 form, else
// UTF-8, folded so that no line passes 76 characters.

#include "mailformat/rfc2047_encode.h"

#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include "mailformat/gmime_handles.h"
#include "mailformat/rfc2047_decode.h"
#include "text/base64.h"
#include "text/code_page.h"
#include "text/jconvert.h"

namespace tovi {
namespace {

std::vector<std::string> Lines(const std::string& folded) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = folded.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(folded.substr(start, end - start));
  }
  lines.push_back(folded.substr(start));
  return lines;
}

TEST(EncodeWordsTest, LeavesAsciiAsItIs) {
  EXPECT_EQ(EncodeWords("Tovi Version 1.15 ", 10), "Tovi Version 1.15 ");
  EXPECT_EQ(EncodeWords("", 9), "");
}

TEST(EncodeWordsTest, WritesOneIso2022JpWordBackInAsciiAtItsEnd) {
  // The bytes the phones have always been sent.
  EXPECT_EQ(EncodeWords("会議の件", 9),
            "=?ISO-2022-JP?B?" + Base64Encode("\x1b$B2q5D$N7o\x1b(B") + "?=");
  EXPECT_EQ(EncodeWords("件", 9), "=?ISO-2022-JP?B?GyRCN28bKEI=?=");
}

TEST(EncodeWordsTest, FallsBackToUtf8ForCharactersJisLacks) {
  EXPECT_EQ(EncodeWords("①ｶﾅ", 9), "=?UTF-8?B?" + Base64Encode("①ｶﾅ") + "?=");
}

struct LongCase {
  std::string utf8;
  std::size_t name_room;
};

class EncodeLongWordsTest : public ::testing::TestWithParam<LongCase> {};

TEST_P(EncodeLongWordsTest, FoldsBetweenWholeWordsWithinTheLineLength) {
  const std::string folded = EncodeWords(GetParam().utf8, GetParam().name_room);
  const std::vector<std::string> lines = Lines(folded);
  ASSERT_GT(lines.size(), 1u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t used = i == 0 ? std::min<std::size_t>(GetParam().name_room, 40) : 0;
    EXPECT_LE(lines[i].size() + used, 76u) << i;
    if (i > 0) {
      EXPECT_EQ(lines[i][0], ' ');
    }
    if (lines[i].find("ISO-2022-JP") != std::string::npos) {
      // Each word is a whole JIS text: it is back in ASCII at its end.
      const std::size_t start = lines[i].find("?B?") + 3;
      const std::string bytes = Base64Decode(lines[i].substr(start, lines[i].size() - start - 2));
      const std::size_t last_escape = bytes.rfind('\x1b');
      if (last_escape != std::string::npos) {
        EXPECT_EQ(bytes.substr(last_escape, 3), "\x1b(B") << i;
      }
    }
  }
  EXPECT_EQ(SjisToUtf8(DecodeHeaderWords(folded)), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EncodeLongWordsTest,
    ::testing::Values(LongCase{"とても長い件名がここに続きます、とても長い件名がここに続きます", 9},
                      LongCase{"①番の件、とても長い件名がここに続きます" + std::string(60, 'a'), 9},
                      LongCase{"長い名前の見出しにつく長い値、長い名前の見出しにつく長い値", 70},
                      LongCase{"混在 mixed テキスト text の折り返し folding をためす test", 8}));

// GMime's encoder is not used for the phones' headers: for these texts it writes other bytes.
// Should a GMime release come to write ours, this test says so and the encoder can go.
TEST(EncodeWordsTest, GMimeWritesOtherBytesForThePhonesSubjects) {
  InitGMime();
  for (const char* utf8 : {"会議の件", "混在 mixed テキスト text",
                           "とても長い件名がここに続きます、とても長い件名がここに続きます"}) {
    GText gmime(g_mime_utils_header_encode_text(nullptr, utf8, "iso-2022-jp"));
    EXPECT_NE(gmime.str(), EncodeWords(utf8, 9)) << utf8;
  }
}

}  // namespace
}  // namespace tovi
