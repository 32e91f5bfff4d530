#include "text/sjis.h"

#include <algorithm>
#include <cstring>

#include "text/byte_find.h"

namespace tovi {
namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

template <typename MapChar>
std::string MapAsciiLetters(std::string_view text, MapChar map) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size();) {
    std::size_t len = SjisCharLength(out, i);
    if (len == 1) out[i] = map(out[i]);
    i += len;
  }
  return out;
}

bool MatchesAt(std::string_view haystack, std::size_t pos, std::string_view needle,
               bool ignore_case) {
  if (!ignore_case) return haystack.compare(pos, needle.size(), needle) == 0;
  for (std::size_t k = 0; k < needle.size(); ++k) {
    if (AsciiUpper(haystack[pos + k]) != AsciiUpper(needle[k])) return false;
  }
  return true;
}

// Whether `pos` starts a character, given that `boundary` (<= pos) does.
bool IsBoundaryAfter(std::string_view text, std::size_t boundary, std::size_t pos) {
  return SjisBoundaryAtOrBefore(text, boundary, pos) == pos;
}

// The first character start from `boundary` (one itself) where `needle` matches with ASCII
// letters folded. The bytes are tried one by one for the needle's first byte, and only a match is
// judged for being a character start, from the last start known, so no character walk is needed.
std::size_t FindNoCaseFrom(std::string_view haystack, std::string_view needle,
                           std::size_t boundary) {
  if (needle.size() > haystack.size()) return std::string_view::npos;
  const char first = needle.front();
  const char other_case = AsciiLower(first) != first ? AsciiLower(first) : AsciiUpper(first);
  const std::size_t last = haystack.size() - needle.size();
  for (std::size_t hit = boundary; hit <= last; ++hit) {
    const char c = haystack[hit];
    if ((c != first && c != other_case) || !MatchesAt(haystack, hit, needle, true)) continue;
    boundary = SjisBoundaryAtOrBefore(haystack, boundary, hit);
    if (boundary == hit) return hit;
  }
  return std::string_view::npos;
}

std::size_t FindOnBoundary(std::string_view haystack, std::string_view needle, std::size_t from,
                           bool ignore_case) {
  if (from > haystack.size()) return std::string_view::npos;
  // Walk from the text's start so that `from` itself is judged against true boundaries.
  std::size_t pos = 0;
  while (pos < from) pos += SjisCharLength(haystack, pos);
  if (needle.empty()) return pos <= haystack.size() ? pos : std::string_view::npos;
  if (!ignore_case) {
    for (std::size_t hit = FindBytes(haystack, needle, pos); hit != std::string_view::npos;
         hit = FindBytes(haystack, needle, hit + 1)) {
      if (IsBoundaryAfter(haystack, pos, hit)) return hit;
    }
    return std::string_view::npos;
  }
  return FindNoCaseFrom(haystack, needle, pos);
}

}  // namespace

std::size_t SjisBoundaryAtOrBefore(std::string_view text, std::size_t boundary, std::size_t pos) {
  // The bytes that can be lead bytes right before pos pair up from the last byte that cannot be
  // one (or from `boundary`), so pos is a boundary when there is an even number of them.
  std::size_t run = 0;
  while (pos - run > boundary && IsSjisLeadByte(static_cast<unsigned char>(text[pos - run - 1]))) {
    ++run;
  }
  return run % 2 == 0 ? pos : pos - 1;
}

std::size_t SjisSafeCutLength(std::string_view text, std::size_t n) {
  if (n >= text.size()) return text.size();
  std::size_t pos = 0;
  while (pos < n) {
    std::size_t len = SjisCharLength(text, pos);
    if (pos + len > n) return pos;
    pos += len;
  }
  return pos;
}

std::string SjisSafeCut(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, SjisSafeCutLength(text, n)));
}

std::size_t SjisFind(std::string_view haystack, std::string_view needle, std::size_t from) {
  return FindOnBoundary(haystack, needle, from, false);
}

std::size_t SjisFindNoCase(std::string_view haystack, std::string_view needle, std::size_t from) {
  return FindOnBoundary(haystack, needle, from, true);
}

std::string SjisReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;  // a character boundary: the text start or the end of a match
  for (std::size_t hit = FindBytes(text, from, 0); hit != std::string_view::npos;
       hit = FindBytes(text, from, hit + 1)) {
    if (!IsBoundaryAfter(text, copied, hit)) continue;
    out.append(text.data() + copied, hit - copied);
    out.append(to);
    copied = hit + from.size();
    hit = copied - 1;
  }
  out.append(text.data() + copied, text.size() - copied);
  return out;
}

void SjisEraseAll(std::string& text, std::string_view needle, std::vector<std::size_t>* joins) {
  if (needle.empty()) return;
  // The bytes from `copied` on are still the original ones: the kept stretches only ever move
  // towards the start, so the search and the boundary test read what SjisReplaceAll would.
  std::size_t copied = 0;
  std::size_t written = 0;
  for (std::size_t hit = FindBytes(text, needle, 0); hit != std::string_view::npos;
       hit = FindBytes(text, needle, hit + 1)) {
    if (!IsBoundaryAfter(text, copied, hit)) continue;
    if (written != copied) std::memmove(text.data() + written, text.data() + copied, hit - copied);
    written += hit - copied;
    if (joins) joins->push_back(written);
    copied = hit + needle.size();
    hit = copied - 1;
  }
  if (copied == 0) return;
  std::memmove(text.data() + written, text.data() + copied, text.size() - copied);
  text.resize(written + text.size() - copied);
}

std::string SjisToUpper(std::string_view text) { return MapAsciiLetters(text, AsciiUpper); }
std::string SjisToLower(std::string_view text) { return MapAsciiLetters(text, AsciiLower); }

bool SjisEqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && MatchesAt(a, 0, b, true);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  VisitLines(text, [&lines](std::string_view line) {
    lines.emplace_back(line);
    return true;
  });
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  std::string out;
  out.reserve(size);
  for (const auto& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string_view TrimBlanks(std::string_view text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace tovi
