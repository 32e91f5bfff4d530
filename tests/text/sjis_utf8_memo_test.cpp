#include "text/sjis_utf8_memo.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>

#include "text/code_page.h"

namespace tovi {
namespace {

// What the conversion gave when whole texts went through iconv: "〓" for a refused character,
// skipping the lead and the byte after it, or one byte.
std::string WholeTextThroughIconv(const std::string& sjis) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  std::string out;
  char* src = const_cast<char*>(sjis.data());
  std::size_t src_left = sjis.size();
  while (src_left > 0) {
    char buffer[256];
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    const std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buffer, dst - buffer);
    if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    const auto lead = static_cast<unsigned char>(*src);
    const bool pair =
        src_left >= 2 && ((lead >= 0x81 && lead <= 0x9F) || lead >= 0xE0) && lead <= 0xFC;
    out += "〓";
    src += pair ? 2 : 1;
    src_left -= pair ? 2 : 1;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (int byte : bytes) text += static_cast<char>(byte);
  return text;
}

// Every byte pair that starts above ASCII, between ASCII, at the end, and after a lead byte
// that pairs with its first byte; a memo met for the first time and one that has learnt.
TEST(SjisUtf8MemoTest, EveryPairConvertsAsWholeTextsThroughIconvDid) {
  const iconv_t cd = iconv_open("UTF-8", "CP932");
  SjisUtf8Memo fresh(cd);
  for (int first = 0x80; first <= 0xFF; ++first) {
    for (int second = 0; second <= 0xFF; ++second) {
      for (const std::string& text :
           {Bytes({'a', first, second, 'b'}), Bytes({first, second}), Bytes({'x', first}),
            Bytes({0x82, first, second}), Bytes({first, second, first})}) {
        const std::string expected = WholeTextThroughIconv(text);
        std::string got;
        ASSERT_TRUE(fresh.Append(text, got));
        ASSERT_EQ(got, expected) << std::hex << first << ' ' << second;
        ASSERT_EQ(SjisToUtf8(text), expected) << std::hex << first << ' ' << second;
      }
    }
  }
  iconv_close(cd);
}

TEST(SjisUtf8MemoTest, RandomTextsConvertAsWholeTextsThroughIconvDid) {
  std::mt19937 random(20261221);
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> byte(0, 0xFF);
  std::uniform_int_distribution<int> kind(0, 3);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) {
      // Mostly real characters, so that learnt entries are met again, and some stray bytes.
      switch (kind(random)) {
        case 0:
          text += static_cast<char>(byte(random) & 0x7F);
          break;
        case 1:
          text += Bytes({0x82, 0x9F + byte(random) % 0x53});
          break;
        case 2:
          text += static_cast<char>(0xA1 + byte(random) % 0x3F);
          break;
        default:
          text += static_cast<char>(byte(random));
          break;
      }
    }
    std::string appended = "head";
    AppendSjisAsUtf8(text, appended);
    ASSERT_EQ(appended, "head" + WholeTextThroughIconv(text)) << round;
  }
}

// Runs of ASCII of every length, beside characters, refused bytes and the text's ends: ASCII is
// copied eight bytes at a time, and each run must end where its last byte does.
TEST(SjisUtf8MemoTest, AsciiRunsOfEveryLengthConvertAsIconvDid) {
  std::mt19937 random(8);
  std::uniform_int_distribution<int> run(0, 20);
  std::uniform_int_distribution<int> byte(0, 0xFF);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int pieces = 1 + round % 5; pieces > 0; --pieces) {
      for (int n = run(random); n > 0; --n) text += static_cast<char>(byte(random) & 0x7F);
      if (round % 3 == 0) text += Bytes({0x82, 0xA0});
      if (round % 3 == 1) text += static_cast<char>(0x80 | byte(random));
    }
    std::string appended = "head";
    AppendSjisAsUtf8(text, appended);
    ASSERT_EQ(appended, "head" + WholeTextThroughIconv(text)) << round;
  }
}

// Long texts are converted a stretch at a time: characters and refused bytes on every side of a
// stretch's end, and a large body whose room stays near its size instead of three times it.
TEST(SjisUtf8MemoTest, LongTextsConvertAcrossStretchesWithRoomNearTheirSize) {
  std::mt19937 random(1221);
  std::uniform_int_distribution<int> byte(0x80, 0xFF);
  for (std::size_t ascii = 16370; ascii < 16400; ++ascii) {
    for (int round = 0; round < 4; ++round) {
      std::string text(ascii, 'a');
      for (int n = 0; n < 8; ++n) text += static_cast<char>(byte(random));
      text += std::string(40000, 'b') + Bytes({0x82, 0xA0, 0x81});
      ASSERT_EQ(SjisToUtf8(text), WholeTextThroughIconv(text)) << ascii << ' ' << round;
    }
  }
  const std::string body = std::string(1 << 20, 'x') + Bytes({0x82, 0xA0});
  const std::string utf8 = SjisToUtf8(body);
  EXPECT_EQ(utf8, std::string(1 << 20, 'x') + "あ");
  EXPECT_LT(utf8.capacity(), 2 * body.size());
}

}  // namespace
}  // namespace tovi
