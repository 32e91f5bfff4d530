#include "text/sjis.h"

#include <gtest/gtest.h>

#include "text/sjis_literal.h"

namespace tovi {
namespace {

// "ソ" is 0x83 0x5C: its trail byte is the backslash. "表" is 0x95 0x5C. "ポ" is 0x83 0x7C ('|').
TEST(SjisTest, TrailBytesThatLookLikeAsciiAreNeverMatched) {
  const std::string text = Sjis("ソ表ポ") + "\\|";
  EXPECT_EQ(SjisFind(text, "\\"), 6u);
  EXPECT_EQ(SjisFind(text, "|"), 7u);
  EXPECT_EQ(SjisFind(Sjis("ソ"), "\\"), std::string::npos);
  EXPECT_EQ(SjisFind(text, Sjis("表")), 2u);
  EXPECT_EQ(SjisFindNoCase(Sjis("ａ") + "aBc", "ABC"), 2u);
}

TEST(SjisTest, FindFromInsideACharacterMovesToTheNextBoundary) {
  const std::string text = Sjis("ソ") + "\\";
  EXPECT_EQ(SjisFind(text, "\\", 1), 2u);
  EXPECT_EQ(SjisFind(text, "", 1), 2u);
  EXPECT_EQ(SjisFind(text, "x", 9), std::string::npos);
}

TEST(SjisTest, SafeCutNeverSplitsACharacter) {
  const std::string text = "a" + Sjis("漢字") + "b";  // a, 2 bytes, 2 bytes, b
  struct Case {
    std::size_t n;
    std::size_t kept;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 5}, {6, 6}, {99, 6}};
  for (const auto& c : cases) EXPECT_EQ(SjisSafeCutLength(text, c.n), c.kept) << c.n;
  // A trail byte in the lead range (0x81-0x9F) must not be taken for a lead byte.
  const std::string tricky = Sjis("＃") + "x";  // 0x81 0x94
  EXPECT_EQ(SjisSafeCut(tricky, 2), Sjis("＃"));
}

TEST(SjisTest, CaseMappingLeavesDoubleByteCharactersAlone) {
  // "ａ" (0x82 0x81) and "Ａ" (0x82 0x60) have trail bytes that a byte-wise mapping would break.
  const std::string text = Sjis("Ａａ") + "aZ" + Sjis("ソ");
  EXPECT_EQ(SjisToUpper(text), Sjis("Ａａ") + "AZ" + Sjis("ソ"));
  EXPECT_EQ(SjisToLower(text), Sjis("Ａａ") + "az" + Sjis("ソ"));
  EXPECT_TRUE(SjisEqualsNoCase("AbC", "aBc"));
  EXPECT_FALSE(SjisEqualsNoCase(Sjis("Ａ"), Sjis("ａ")));
}

TEST(SjisTest, ReplaceAllWorksOnCharacterBoundaries) {
  EXPECT_EQ(SjisReplaceAll(Sjis("ソ") + "\\n", "\\", "/"), Sjis("ソ") + "/n");
  EXPECT_EQ(SjisReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(SjisReplaceAll("abc", "", "x"), "abc");
}

TEST(SjisTest, LinesSplitOnEveryBreakAndJoinWithCrLf) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"\r\n\r\n", {"", ""}},
      {"a\n\nb", {"a", "", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
  EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(JoinLines({}), "");
}

TEST(SjisTest, TrimBlanksRemovesSpacesAndBreaksAtBothEnds) {
  EXPECT_EQ(TrimBlanks(" \t#s\r\n"), "#s");
  EXPECT_EQ(TrimBlanks("\r\n"), "");
}

// The character-by-character definition of a replacement, to check the fast search against.
std::string ReplaceAllByWalking(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    if (pos + from.size() <= text.size() && text.compare(pos, from.size(), from) == 0) {
      out.append(to);
      pos += from.size();
      continue;
    }
    std::size_t len = SjisCharLength(text, pos);
    out.append(text.substr(pos, len));
    pos += len;
  }
  return out;
}

TEST(SjisTest, FindAndReplaceAllMatchOnlyOnBoundariesInAnyByteMix) {
  // Bytes chosen so that lead-range runs, trail bytes that look like ASCII and needles that end
  // in a lead byte all occur.
  const std::string alphabet = std::string(
      "\x81\x82\x9F\xE0\x40\x5C\xA0"
      "ab");
  const std::vector<std::string> needles = {"a",    "\x81",     "\x81\x40", "\x82\x81",
                                            "\x5C", "\x40\x5C", "ab\x81"};
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const std::size_t length = next() % 24;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[(next() >> 8) % alphabet.size()];
    const std::string& needle = needles[(next() >> 8) % needles.size()];
    ASSERT_EQ(SjisReplaceAll(text, needle, "#"), ReplaceAllByWalking(text, needle, "#"))
        << "round " << round;
    // The first match on a boundary, as a walk over the characters finds it.
    std::size_t walked = std::string::npos;
    for (std::size_t pos = 0; pos + needle.size() <= text.size();
         pos += SjisCharLength(text, pos)) {
      if (text.compare(pos, needle.size(), needle) == 0) {
        walked = pos;
        break;
      }
    }
    ASSERT_EQ(SjisFind(text, needle), walked) << "round " << round;
  }
}

}  // namespace
}  // namespace tovi
