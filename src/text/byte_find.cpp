#include "text/byte_find.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovi {
namespace {

bool PeriodTwoAt(std::string_view text, std::size_t at, int count) {
  if (at + count + 2 > text.size()) return false;
  for (int t = 0; t < count; ++t) {
    if (text[at + t] != text[at + t + 2]) return false;
  }
  return true;
}

// Past the first two bytes; most needles are a pair, which is then matched already without a
// call.
bool RestMatches(const char* at, std::string_view needle) {
  return needle.size() == 2 || std::memcmp(at + 2, needle.data() + 2, needle.size() - 2) == 0;
}

#if defined(__SSE2__)
// 0xFF in byte t where the pair `first`, `second` starts at at + t, for the 16 starts from `at`
// (reads 17 bytes).
__m128i PairStarts(const char* at, __m128i first, __m128i second) {
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
  return _mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second));
}

unsigned Mask(__m128i bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); }

// Bit t set when text[at + t] == text[at + t + 2], for the 16 positions from `at`.
unsigned PeriodTwoMask(const char* at) {
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, after)));
}
#endif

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
  // Most of a text holds no start: 64 starts are looked at together, with one branch (a round
  // reads 65 bytes), and only a round with some is taken apart.
  for (; at + 64 < haystack.size(); at += 64) {
    const __m128i a = PairStarts(data + at, first, second);
    const __m128i b = PairStarts(data + at + 16, first, second);
    const __m128i c = PairStarts(data + at + 32, first, second);
    const __m128i d = PairStarts(data + at + 48, first, second);
    if (Mask(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) continue;
    std::uint64_t starts = Mask(a) | std::uint64_t{Mask(b)} << 16 | std::uint64_t{Mask(c)} << 32 |
                           std::uint64_t{Mask(d)} << 48;
    for (; starts != 0; starts &= starts - 1) {
      const std::size_t start = at + static_cast<unsigned>(__builtin_ctzll(starts));
      if (start > last) return kNone;
      if (RestMatches(data + start, needle)) return start;
    }
  }
  // Each round reads 17 bytes: the 16 starts and the byte after the last of them.
  for (; at + 16 < haystack.size(); at += 16) {
    unsigned starts = Mask(PairStarts(data + at, first, second));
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

std::size_t FindPeriodTwoStretch(std::string_view text, std::size_t from, int count) {
  std::size_t at = from;
#if defined(__SSE2__)
  // A stretch starting in one block of 16 positions may end in the next, so each block's mask
  // is read together with the next one's; a round reads 34 bytes.
  if (at + 34 <= text.size()) {
    // Bit j of a stretch mask tells whether `have` bits from j on are set; the length doubles
    // each shift, and a last shift joins two stretches that overlap to make `count`. The shifts
    // are the same for every block, so they are worked out once; four reach 16, and a shift of
    // none changes nothing.
    std::array<int, 4> shifts{};
    std::size_t shift_count = 0;
    int have = 1;
    for (; have * 2 <= count; have *= 2) shifts[shift_count++] = have;
    if (have < count) shifts[shift_count] = count - have;
    unsigned mask = PeriodTwoMask(text.data() + at);
    for (; at + 34 <= text.size(); at += 16) {
      const unsigned next = PeriodTwoMask(text.data() + at + 16);
      std::uint32_t stretch = mask | (next << 16);
      stretch &= stretch >> shifts[0];
      stretch &= stretch >> shifts[1];
      stretch &= stretch >> shifts[2];
      stretch &= stretch >> shifts[3];
      if ((stretch & 0xFFFF) != 0) return at + static_cast<unsigned>(__builtin_ctz(stretch));
      mask = next;
    }
  }
#endif
  for (; at < text.size(); ++at) {
    if (PeriodTwoAt(text, at, count)) return at;
  }
  return std::string_view::npos;
}

std::size_t CountByte(std::string_view text, char byte) {
  std::size_t count = 0;
  std::size_t at = 0;
#if defined(__SSE2__)
  // Sixteen byte-wide counters, emptied into `count` before any can pass 255.
  const __m128i wanted = _mm_set1_epi8(byte);
  while (at + 16 <= text.size()) {
    __m128i counters = _mm_setzero_si128();
    for (int round = 0; round < 255 && at + 16 <= text.size(); ++round, at += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(block, wanted));
    }
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; at < text.size(); ++at) count += text[at] == byte;
  return count;
}

}  // namespace tovi
