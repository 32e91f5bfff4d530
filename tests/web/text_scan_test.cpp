// The page search against a literal walk over the page's characters, on random texts full of
// letters of both cases, Shift_JIS lead and trail bytes and long ASCII runs.

#include "web/text_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/sjis.h"

namespace tovi::web {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Character by character from `from`: the first place where `needle` matches without case.
std::size_t ReferenceFind(std::string_view text, std::string_view needle, std::size_t from) {
  if (from > text.size()) return std::string_view::npos;
  for (std::size_t pos = from; pos + needle.size() <= text.size();) {
    bool same = true;
    for (std::size_t k = 0; same && k < needle.size(); ++k) {
      same = Upper(text[pos + k]) == Upper(needle[k]);
    }
    if (same) return pos;
    const bool lead = IsSjisLeadByte(static_cast<unsigned char>(text[pos]));
    pos += lead && pos + 1 < text.size() ? 2 : 1;
  }
  return std::string_view::npos;
}

TEST(TextScanTest, FindNoCaseFromMatchesOnlyWholeCharactersFromItsStart) {
  std::mt19937 random(19);
  const std::string pieces[] = {"h", "H",        "r",     "E",     "f",    "=",    "\"", "<",
                                "x", "\x82\xa0", "\x83h", "\x88H", "\xb1", "\x81", " "};
  const std::string needles[] = {
      "HREF=\"", "href", "h", "H", "BASE HREF=", "\x83H", "E", "[", "@", "<BODY"};
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    for (std::size_t n = random() % 60; n > 0; --n) {
      const unsigned r = random();
      text +=
          r % 8 == 0 ? std::string(16 + r % 40, "ab cde"[r % 6]) : pieces[r % std::size(pieces)];
    }
    for (const std::string& needle : needles) {
      for (std::size_t from = 0; from <= text.size(); from += 1 + random() % 7) {
        ASSERT_EQ(FindNoCaseFrom(text, needle, from), ReferenceFind(text, needle, from))
            << round << " " << needle << " from " << from;
      }
    }
  }
}

}  // namespace
}  // namespace tovi::web
