#include "text/byte_find.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovi {
namespace {

bool RestMatches(const char* at, std::string_view needle) {
  return std::memcmp(at + 2, needle.data() + 2, needle.size() - 2) == 0;
}

}  // namespace

std::size_t FindBytes(std::string_view haystack, std::string_view needle, std::size_t from) {
  constexpr std::size_t kNone = std::string_view::npos;
  if (from > haystack.size() || needle.size() > haystack.size() - from) return kNone;
  if (needle.size() == 1) return haystack.find(needle[0], from);
  const char* data = haystack.data();
  const std::size_t last = haystack.size() - needle.size();  // the last possible start
  std::size_t at = from;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i second = _mm_set1_epi8(needle[1]);
  // Each round reads 17 bytes: the 16 starts and the byte after the last of them.
  for (; at + 16 < haystack.size(); at += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1));
    unsigned starts = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second))));
    for (; starts != 0; starts &= starts - 1) {
      const std::size_t start = at + static_cast<unsigned>(__builtin_ctz(starts));
      if (start > last) return kNone;
      if (RestMatches(data + start, needle)) return start;
    }
  }
#endif
  for (; at <= last; ++at) {
    if (data[at] == needle[0] && data[at + 1] == needle[1] && RestMatches(data + at, needle)) {
      return at;
    }
  }
  return kNone;
}

}  // namespace tovi
