#include "text/byte_find.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tovi {
namespace {

TEST(FindBytesTest, Table) {
  struct Case {
    std::string haystack;
    std::string needle;
    std::size_t from;
    std::size_t expected;
  };
  constexpr std::size_t kNone = std::string_view::npos;
  const std::string sixteen(16, '.');
  const std::string sixty_four(64, '.');
  const Case cases[] = {
      {"", "a", 0, kNone},
      {"a", "ab", 0, kNone},
      {"ab", "ab", 0, 0},
      {"ab", "ab", 1, kNone},
      {"ab", "ab", 3, kNone},
      {"xab", "b", 0, 2},
      {sixteen + "ab", "ab", 0, 16},  // the pair straddles the end of the first round
      {sixteen.substr(1) + "ab", "ab", 0, 15},
      {sixteen + "a", "a.", 0, kNone},  // the second byte would be past the end
      {sixteen + sixteen + "abc", "abd", 0, kNone},
      {sixteen + "abab" + sixteen + "abc", "abc", 0, 36},
      {"\x81\x81\x81\xA1", "\x81\xA1", 0, 2},
      {sixty_four + "ab", "ab", 0, 64},  // straddles the end of the first round of 64
      {sixty_four.substr(1) + "ab", "ab", 0, 63},
      {sixty_four + sixty_four + "abc", "abd", 0, kNone},
      {sixty_four + "ab" + sixty_four + "abc", "abc", 0, 130},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindBytes(c.haystack, c.needle, c.from), c.expected)
        << testing::PrintToString(c.haystack) << " " << testing::PrintToString(c.needle);
  }
  // The bytes after the end of a view are not looked at, even when the pair is inside it.
  const std::string longer = sixteen.substr(1) + "abc";
  EXPECT_EQ(FindBytes(std::string_view(longer).substr(0, 17), "abc", 0), kNone);
  const std::string longest = sixty_four.substr(1) + "abc";
  EXPECT_EQ(FindBytes(std::string_view(longest).substr(0, 65), "abc", 0), kNone);
}

// Against std::string_view::find over texts of a few bytes, every start position and length,
// either side of the 65 bytes a round of 64 starts reads; in half the texts the needle's bytes
// are rare, so that whole rounds hold no start.
TEST(FindBytesTest, AgreesWithFindOnRandomTexts) {
  std::uint32_t seed = 3;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  const std::string alphabet = "ab\x81\xA1";
  for (int round = 0; round < 3000; ++round) {
    std::string haystack(next() % 200, ' ');
    const bool sparse = round % 2 == 1;
    for (char& c : haystack) {
      c = sparse && next() % 16 != 0 ? '.' : alphabet[next() % alphabet.size()];
    }
    std::string needle(1 + next() % 4, ' ');
    for (char& c : needle) c = alphabet[next() % alphabet.size()];
    const std::string_view view(haystack);
    for (std::size_t from = 0; from <= haystack.size() + 1; ++from) {
      ASSERT_EQ(FindBytes(view, needle, from), view.find(needle, from))
          << testing::PrintToString(haystack) << " " << testing::PrintToString(needle) << " "
          << from;
    }
  }
}

// Against the definition, position by position, over texts of two bytes (so that stretches are
// common), lengths either side of the 34 bytes a round of sixteen reads, and every count.
TEST(FindPeriodTwoStretchTest, AgreesWithTheDefinition) {
  std::uint32_t seed = 9;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  auto stretch_at = [](const std::string& text, std::size_t at, int count) {
    for (int t = 0; t < count; ++t) {
      if (at + t + 2 >= text.size() || text[at + t] != text[at + t + 2]) return false;
    }
    return true;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text(next() % 90, 'a');
    // Mostly one byte, so that long stretches occur, with a few others breaking them.
    for (char& c : text) c = next() % 8 == 0 ? 'b' : 'a';
    const int count = 1 + static_cast<int>(next() % 16);
    for (std::size_t from = 0; from <= text.size(); ++from) {
      std::size_t expected = std::string_view::npos;
      for (std::size_t at = from; at < text.size(); ++at) {
        if (stretch_at(text, at, count)) {
          expected = at;
          break;
        }
      }
      ASSERT_EQ(FindPeriodTwoStretch(text, from, count), expected)
          << testing::PrintToString(text) << " count " << count << " from " << from;
    }
  }
}

// Across the 255 rounds of sixteen after which the byte-wide counters are emptied.
TEST(CountByteTest, CountsEveryOccurrence) {
  for (const std::size_t size : {0, 1, 15, 16, 17, 4079, 4080, 4081, 9000}) {
    std::string text(size, '\n');
    EXPECT_EQ(CountByte(text, '\n'), size);
    for (std::size_t i = 0; i < size; i += 3) text[i] = 'x';
    EXPECT_EQ(CountByte(text, 'x'), (size + 2) / 3) << size;
    EXPECT_EQ(CountByte(text, '\n'), size - (size + 2) / 3) << size;
  }
}

}  // namespace
}  // namespace tovi
