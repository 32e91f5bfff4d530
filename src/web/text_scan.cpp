#include "web/text_scan.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/sjis.h"

namespace tovi::web {
namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool MatchesNoCase(std::string_view text, std::size_t pos, std::string_view needle) {
  for (std::size_t k = 0; k < needle.size(); ++k) {
    if (AsciiUpper(text[pos + k]) != AsciiUpper(needle[k])) return false;
  }
  return true;
}

// Bytes below 0x40 are never the second byte of a character: where one occurs, a character
// begins.
bool OpensACharacter(char c) { return static_cast<unsigned char>(c) < 0x40; }

// The first position from `pos` on that is a byte 0x80 or above or a byte that reads as
// `first` (an upper-case letter or any other byte) without regard to ASCII case. The bytes
// passed over are ASCII, each a character of its own, so the position is a character boundary
// whenever `pos` was one.
std::size_t SkipToCandidate(std::string_view text, std::size_t pos, char first) {
#if defined(__SSE2__)
  const char lower = first >= 'A' && first <= 'Z' ? static_cast<char>(first - 'A' + 'a') : first;
  const __m128i upper_bytes = _mm_set1_epi8(first);
  const __m128i lower_bytes = _mm_set1_epi8(lower);
  while (pos + 16 <= text.size()) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
    const __m128i same =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, upper_bytes), _mm_cmpeq_epi8(bytes, lower_bytes));
    const unsigned stops =
        static_cast<unsigned>(_mm_movemask_epi8(same) | _mm_movemask_epi8(bytes));
    if (stops != 0) return pos + static_cast<std::size_t>(__builtin_ctz(stops));
    pos += 16;
  }
#endif
  return pos;
}

}  // namespace

std::size_t FindNoCaseFrom(std::string_view text, std::string_view needle, std::size_t from) {
  if (from > text.size()) return std::string_view::npos;
  if (needle.empty()) return from;
  if (OpensACharacter(needle[0])) {
    // The needle's first byte never stands inside a character, so every place it occurs is
    // a boundary and the page can be skipped through at memchr's pace.
    for (std::size_t pos = from; pos + needle.size() <= text.size(); ++pos) {
      const void* found = std::memchr(text.data() + pos, needle[0], text.size() - pos);
      if (!found) break;
      pos = static_cast<const char*>(found) - text.data();
      if (pos + needle.size() > text.size()) break;
      if (MatchesNoCase(text, pos, needle)) return pos;
    }
    return std::string_view::npos;
  }
  const char first = AsciiUpper(needle[0]);
  for (std::size_t pos = from; pos + needle.size() <= text.size();) {
    pos = SkipToCandidate(text, pos, first);
    if (pos + needle.size() > text.size()) break;
    const char c = text[pos];
    if (AsciiUpper(c) == first && MatchesNoCase(text, pos, needle)) return pos;
    pos += IsSjisLeadByte(static_cast<unsigned char>(c)) && pos + 1 < text.size() ? 2 : 1;
  }
  return std::string_view::npos;
}

bool ContainsNoCase(std::string_view text, std::string_view needle) {
  return FindNoCaseFrom(text, needle, 0) != std::string_view::npos;
}

std::string ReplaceAllNoCase(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  std::size_t pos = 0;
  while ((pos = FindNoCaseFrom(text, from, pos)) != std::string_view::npos) {
    out.append(text.substr(copied, pos - copied));
    out.append(to);
    pos += from.size();
    copied = pos;
  }
  out.append(text.substr(copied));
  return out;
}

std::string RemoveQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Quotes lie below the range of trail bytes, so no character is split here.
  std::copy_if(text.begin(), text.end(), std::back_inserter(out),
               [](char c) { return c != '"' && c != '\''; });
  return out;
}

std::size_t SchemeEnd(std::string_view address) {
  const std::size_t plain = FindNoCaseFrom(address, "HTTP://", 0);
  const std::size_t secure = FindNoCaseFrom(address, "HTTPS://", 0);
  if (plain == std::string_view::npos && secure == std::string_view::npos) {
    return std::string_view::npos;
  }
  if (secure < plain) return secure + 8;
  return plain + 7;
}

std::string CompleteAddress(std::string_view address) {
  if (SchemeEnd(address) != std::string_view::npos) return std::string(address);
  return "Http://" + std::string(address);
}

}  // namespace tovi::web
