#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

// The search as first written: every character start from `from` on, compared byte by byte with
// ASCII letters folded.
std::size_t ReferenceFindNoCase(std::string_view haystack, std::string_view needle,
                                std::size_t from) {
  if (from > haystack.size()) return std::string_view::npos;
  std::size_t pos = 0;
  while (pos < from) pos += SjisCharLength(haystack, pos);
  if (needle.empty()) return pos <= haystack.size() ? pos : std::string_view::npos;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  for (; pos + needle.size() <= haystack.size(); pos += SjisCharLength(haystack, pos)) {
    bool match = true;
    for (std::size_t k = 0; k < needle.size() && match; ++k) {
      match = upper(haystack[pos + k]) == upper(needle[k]);
    }
    if (match) return pos;
  }
  return std::string_view::npos;
}

TEST(SjisFindNoCaseTest, EdgeCases) {
  const std::string a_full = Sjis("ａ");  // 0x82 0x81: the trail byte is a lead byte too
  struct Case {
    std::string haystack;
    std::string needle;
    std::size_t from;
  } cases[] = {
      {"Content-Type: multipart/mixed; BOUNDARY=x", "boundary=", 0},
      {"boundary=", "boundary=", 0},
      {"boundar", "boundary=", 0},
      {"", "a", 0},
      {"abc", "", 1},
      {"abc", "", 4},
      {"abc", "C", 3},
      {Sjis("ソ") + "\\x", "\\", 0},  // a trail byte that looks like the needle
      {Sjis("ソ") + "\\x", "\\", 1},
      {a_full + "aBc", "ABC", 0},
      {a_full + a_full + "A", "a", 1},
      {"\x82\x82\x82"
       "A",
       "A", 0},  // lead bytes in a row: the pairing decides
      {"\x82\x82"
       "A",
       "A", 0},
      {"\x82"
       "a\x82"
       "A",
       "a", 0},
      {"x@`[{", "@", 0},  // the bytes beside the letters fold to nothing
      {"x@`[{", "`", 0},
      {Sjis("表示") + "TEXT/PLAIN", "text/plain", 2},
      {std::string("a\0b", 3), std::string("\0B", 2), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SjisFindNoCase(c.haystack, c.needle, c.from),
              ReferenceFindNoCase(c.haystack, c.needle, c.from))
        << c.haystack << " / " << c.needle << " from " << c.from;
  }
}

// Texts of the bytes that matter: letters of both cases, the bytes beside them, lead bytes that
// are also trail bytes, and trail bytes that are letters.
TEST(SjisFindNoCaseTest, AgreesWithTheCharacterWalkOnRandomTexts) {
  std::mt19937 random(19);
  const std::string alphabet = "aAbB@`[{ \x81\x82\x9F\xE0\xFC\x40\x7E";
  const auto pick = [&](std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string haystack = pick(random() % 40);
    const std::string needle = random() % 4 == 0
                                   ? haystack.substr(random() % (haystack.size() + 1), random() % 4)
                                   : pick(1 + random() % 3);
    const std::size_t from = random() % (haystack.size() + 2);
    ASSERT_EQ(SjisFindNoCase(haystack, needle, from), ReferenceFindNoCase(haystack, needle, from))
        << "round " << round;
  }
}

}  // namespace
}  // namespace tovi
