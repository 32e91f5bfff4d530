#pragma once
// Shift_JIS (code page 932) helpers. Every std::string inside the program holds Shift_JIS, and
// its trail bytes overlap ASCII (0x40-0x7E, including '\\', '[', '|' and the letters), so no
// byte-wise find, cut or case mapping may be applied to such text directly: use these.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovi {

// True for a byte that starts a double-byte character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsSjisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Length in bytes of the character starting at `pos` (1 or 2; 1 for a lead byte at the end).
// Inline: every whole-text pass calls it once per character.
inline std::size_t SjisCharLength(std::string_view text, std::size_t pos) {
  return pos + 1 < text.size() && IsSjisLeadByte(static_cast<unsigned char>(text[pos])) ? 2 : 1;
}

// The character boundary at or just before `pos`, given that `boundary` (<= pos) is one: pos when
// it starts a character, pos - 1 when it is the second byte of one. Looks back only over the
// bytes before pos that can be lead bytes.
std::size_t SjisBoundaryAtOrBefore(std::string_view text, std::size_t boundary, std::size_t pos);

// The largest length <= n that does not split a character: n - 1 when byte n would be the first
// byte of a double-byte character, found by walking the text from its start.
std::size_t SjisSafeCutLength(std::string_view text, std::size_t n);

// The first n bytes of text, cut on a character boundary (see SjisSafeCutLength).
std::string SjisSafeCut(std::string_view text, std::size_t n);

// Position of the first occurrence of needle at or after from that starts on a character
// boundary; npos when there is none. An empty needle matches at from.
std::size_t SjisFind(std::string_view haystack, std::string_view needle, std::size_t from = 0);

// As SjisFind, comparing ASCII letters without regard to case.
std::size_t SjisFindNoCase(std::string_view haystack, std::string_view needle,
                           std::size_t from = 0);

// Replaces every occurrence (SjisFind rules, left to right, non-overlapping).
std::string SjisReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// SjisReplaceAll(text, needle, "") over the text itself. When `joins` is given, it receives the
// positions of the result where the text closed up behind a removal, in order.
void SjisEraseAll(std::string& text, std::string_view needle,
                  std::vector<std::size_t>* joins = nullptr);

// ASCII-only case mapping: single-byte letters change, double-byte characters (both bytes)
// are copied untouched.
std::string SjisToUpper(std::string_view text);
std::string SjisToLower(std::string_view text);

// Case-insensitive (ASCII letters only) equality.
bool SjisEqualsNoCase(std::string_view a, std::string_view b);

// Splits a text into lines at CR LF, LF or a lone CR. A line break at the very end does not
// start another line, so "a\r\n" is one line and "" is no line at all.
std::vector<std::string> SplitLines(std::string_view text);

// Calls `visit` with each line SplitLines would give, as a view into `text`, until it returns
// false: for a reader that keeps no copy of the lines, or stops at one.
template <typename Visit>
void VisitLines(std::string_view text, Visit visit) {
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '\r' || c == '\n') {
      if (!visit(text.substr(start, pos - start))) return;
      pos += (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
      start = pos;
      continue;
    }
    // CR and LF never occur as trail bytes, so stepping by bytes is safe here.
    ++pos;
  }
  if (start < text.size()) visit(text.substr(start));
}

// Joins lines, each followed by CR LF ("a", "b" -> "a\r\nb\r\n").
std::string JoinLines(const std::vector<std::string>& lines);

// Removes leading and trailing spaces, tabs, CR and LF (and any other control byte <= 0x20).
std::string_view TrimBlanks(std::string_view text);

}  // namespace tovi
