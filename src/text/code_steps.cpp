#include "text/code_steps.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/code_bytes.h"

namespace tovi {
namespace {

using code_bytes::At;
using code_bytes::Byte;
using code_bytes::InRange;
using code_bytes::kEsc;

constexpr char kEnterTwoByte[] = "\x1B$B";
constexpr char kLeaveTwoByte[] = "\x1B(J";

bool IsHalfKana(Byte b) { return InRange(b, 0xA1, 0xDF); }

void AppendPair(std::string& out, std::array<Byte, 2> pair) {
  out += static_cast<char>(pair[0]);
  out += static_cast<char>(pair[1]);
}

// Where a conversion stops when the bytes it has run out: in front of `position` while more
// may come, else at the end with the cut part dropped.
std::size_t Stop(std::string_view text, bool at_end, std::size_t position) {
  return at_end ? text.size() : position;
}

// Walks a JIS text, appending bytes outside two-byte mode as they are and letting
// `two_byte(i)` convert inside it (it returns the next position, or 0 when the character is
// cut off by the end of `text`). Escapes are dropped; an escape cut off by the end of the whole
// text ends it.
template <typename TwoByte>
std::size_t WalkJis(std::string_view text, bool at_end, StepState& state, std::string& out,
                    TwoByte two_byte) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (At(text, i) == kEsc) {
      if (i + 2 >= text.size()) return Stop(text, at_end, i);
      const Byte kind = At(text, i + 1);
      if (kind == '$') state.two_byte_mode = true;
      if (kind == '(') state.two_byte_mode = false;
      i += 3;
    } else if (state.two_byte_mode) {
      const std::size_t next = two_byte(i);
      if (next == 0) return Stop(text, at_end, i);
      i = next;
    } else {
      out += text[i++];
    }
  }
  return i;
}

std::size_t JisToEucStep(std::string_view text, bool at_end, StepState& state, std::string& out) {
  return WalkJis(text, at_end, state, out, [&](std::size_t i) {
    const Byte b = At(text, i);
    out += static_cast<char>(InRange(b, 0x21, 0x7E) ? (b | 0x80) : b);
    return i + 1;
  });
}

// The whole text is cut at the first NUL of its conversion.
std::size_t JisToSjisStep(std::string_view text, bool at_end, StepState& state, std::string& out) {
  if (state.ended) return text.size();
  const std::size_t start = out.size();
  const std::size_t stop = WalkJis(text, at_end, state, out, [&](std::size_t i) -> std::size_t {
    if (i + 1 >= text.size()) return 0;
    AppendPair(out, JisToSjisPair(At(text, i), At(text, i + 1)));
    return i + 2;
  });
  const void* nul = std::memchr(out.data() + start, '\0', out.size() - start);
  if (nul == nullptr) return stop;
  out.resize(static_cast<std::size_t>(static_cast<const char*>(nul) - out.data()));
  state.ended = true;
  return text.size();
}

// The shared shape of Shift_JIS and EUC-JP to JIS: `length(i)` is how many bytes the character
// at i (a byte 0x80 or above) may need, `lead(i)` converts it and returns the next position.
template <typename Length, typename Lead>
std::size_t ToJis(std::string_view text, bool at_end, StepState& state, std::string& out,
                  Length length, Lead lead) {
  std::size_t i = 0;
  while (i < text.size()) {
    const Byte b = At(text, i);
    if (b < 0x80) {
      if (state.two_byte_mode) out += kLeaveTwoByte;
      state.two_byte_mode = false;
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (!at_end && i + length(i) > text.size()) return i;
    if (!state.two_byte_mode) out += kEnterTwoByte;
    state.two_byte_mode = true;
    i = lead(i);
  }
  if (at_end && state.two_byte_mode) out += kLeaveTwoByte;
  return text.size();
}

std::size_t SjisToJisStep(std::string_view text, bool at_end, StepState& state, std::string& out) {
  // A half-width kana needs the byte after it too: a sound mark there joins it.
  return ToJis(
      text, at_end, state, out, [](std::size_t) { return std::size_t{2}; },
      [&](std::size_t i) {
        if (IsHalfKana(At(text, i))) {
          AppendPair(out, HalfKanaToJis(text, i, KanaSource::kSjis));
          return i;
        }
        if (i + 1 >= text.size()) return text.size();
        AppendPair(out, SjisToJisPair(At(text, i), At(text, i + 1)));
        return i + 2;
      });
}

std::size_t EucToJisStep(std::string_view text, bool at_end, StepState& state, std::string& out) {
  // Only 0x8E before a kana byte is a half-width kana (then a sound mark may follow in the next
  // two bytes); anything else pairs like a kanji.
  auto is_kana = [&](std::size_t i) {
    return At(text, i) == 0x8E && i + 1 < text.size() && IsHalfKana(At(text, i + 1));
  };
  return ToJis(
      text, at_end, state, out,
      [&](std::size_t i) { return is_kana(i) ? std::size_t{4} : std::size_t{2}; },
      [&](std::size_t i) {
        if (i + 1 >= text.size()) return text.size();
        if (is_kana(i)) {
          AppendPair(out, HalfKanaToJis(text, i, KanaSource::kEuc));
          return i;
        }
        out += static_cast<char>(At(text, i) & 0x7F);
        out += static_cast<char>(At(text, i + 1) & 0x7F);
        return i + 2;
      });
}

// The runs that make up most Japanese text, sixteen bytes at a time where the processor can:
// ASCII, which stays as it is, and EUC-JP double-byte characters with leads 0xA1-0xFE (whatever
// their second bytes), which go through the pair arithmetic of JisToSjisPair lane by lane.
// Each stops in front of the first sixteen bytes that are not all of its kind.
#if defined(__SSE2__)
void CopyAsciiRun(const Byte*& from, const Byte* end, char*& to) {
  while (end - from >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    if (_mm_movemask_epi8(bytes) != 0) return;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
    from += 16;
    to += 16;
  }
  // Then eight more, which most runs still hold.
  if (end - from < 8) return;
  const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
  if (_mm_movemask_epi8(bytes) != 0) return;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to), bytes);
  from += 8;
  to += 8;
}

// Blends `if_set` where `mask` lanes are all ones with `if_clear` elsewhere.
__m128i Select(__m128i mask, __m128i if_set, __m128i if_clear) {
  return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear));
}

__m128i Lanes(int value) { return _mm_set1_epi16(static_cast<short>(value)); }

// Little-endian 16-bit lanes: the lead in the low byte, the second byte in the high one. One
// bit pair of the result per lane whose lead is 0xA1-0xFE.
int DoubleByteLeads(__m128i pairs) {
  const __m128i lead = _mm_and_si128(pairs, Lanes(0xFF));
  return _mm_movemask_epi8(
      _mm_and_si128(_mm_cmpgt_epi16(lead, Lanes(0xA0)), _mm_cmplt_epi16(lead, Lanes(0xFF))));
}

__m128i EucPairsToSjis(__m128i pairs) {
  const __m128i j1 = _mm_and_si128(pairs, Lanes(0x7F));
  const __m128i j2 = _mm_and_si128(_mm_srli_epi16(pairs, 8), Lanes(0x7F));
  const __m128i low_row = _mm_cmplt_epi16(j1, Lanes(0x5F));
  const __m128i s1 = _mm_add_epi16(_mm_srli_epi16(_mm_add_epi16(j1, Lanes(1)), 1),
                                   Select(low_row, Lanes(0x70), Lanes(0xB0)));
  const __m128i odd_row = _mm_cmpeq_epi16(_mm_and_si128(j1, Lanes(1)), Lanes(1));
  // 0x1F below cell 0x60, else 0x20: the all-ones of the comparison is -1.
  const __m128i odd_shift = _mm_add_epi16(Lanes(0x20), _mm_cmplt_epi16(j2, Lanes(0x60)));
  const __m128i s2 = _mm_add_epi16(j2, Select(odd_row, odd_shift, Lanes(0x7E)));
  return _mm_or_si128(s1, _mm_slli_epi16(s2, 8));
}

void EucPairRunToSjis(const Byte*& from, const Byte* end, char*& to) {
  while (end - from >= 16) {
    const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    if (DoubleByteLeads(pairs) != 0xFFFF) return;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), EucPairsToSjis(pairs));
    from += 16;
    to += 16;
  }
  if (end - from < 8) return;
  const __m128i pairs = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
  if ((DoubleByteLeads(pairs) & 0xFF) != 0xFF) return;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to), EucPairsToSjis(pairs));
  from += 8;
  to += 8;
}
#else
void CopyAsciiRun(const Byte*&, const Byte*, char*&) {}
void EucPairRunToSjis(const Byte*&, const Byte*, char*&) {}
#endif

// Bytes 0x80 and above up to the next ASCII byte; false when a lead byte is cut off by the end.
bool EucHighRunToSjis(const Byte*& from, const Byte* end, char*& to) {
  while (from < end && *from >= 0x80) {
    const Byte b = *from;
    if (b == 0x80 || b == 0xFF) {
      *to++ = static_cast<char>(b);
      ++from;
      continue;
    }
    if (end - from < 2) return false;
    const Byte c = from[1];
    if (b == 0x8E) {
      *to++ = static_cast<char>(c);
    } else {
      const std::array<Byte, 2> pair = JisToSjisPair(b & 0x7F, c & 0x7F);
      *to++ = static_cast<char>(pair[0]);
      *to++ = static_cast<char>(pair[1]);
    }
    from += 2;
  }
  return true;
}

std::size_t EucToSjisStep(std::string_view text, bool at_end, std::string& out) {
  // No EUC-JP character is longer in Shift_JIS, so the output fits the input's size; it is
  // written through a pointer and cut to length once.
  const std::size_t start = out.size();
  out.resize(start + text.size());
  const Byte* const begin = reinterpret_cast<const Byte*>(text.data());
  const Byte* const end = begin + text.size();
  const Byte* from = begin;
  char* to = out.data() + start;
  bool whole = true;
  while (whole && from < end) {
    CopyAsciiRun(from, end, to);
    while (from < end && *from < 0x80) *to++ = static_cast<char>(*from++);
    EucPairRunToSjis(from, end, to);
    whole = EucHighRunToSjis(from, end, to);
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
  return whole ? text.size() : Stop(text, at_end, static_cast<std::size_t>(from - begin));
}

std::size_t SjisToEucStep(std::string_view text, bool at_end, std::string& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    const Byte b = At(text, i);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
    } else if (IsHalfKana(b)) {
      out += '\x8E';
      out += static_cast<char>(b);
      ++i;
    } else {
      if (i + 1 >= text.size()) return Stop(text, at_end, i);
      const std::array<Byte, 2> pair = SjisToJisPair(b, At(text, i + 1));
      AppendPair(out, {static_cast<Byte>(pair[0] | 0x80), static_cast<Byte>(pair[1] | 0x80)});
      i += 2;
    }
  }
  return i;
}

}  // namespace

CodeStep StepFor(CodeKind source, int target) {
  const bool jis_source = source == kcJis || source == kcOldJis;
  if (jis_source && target == kcEuc) return CodeStep::kJisToEuc;
  if (jis_source && target == kcSjis) return CodeStep::kJisToSjis;
  if (source == kcEuc && target == kcJis) return CodeStep::kEucToJis;
  if (source == kcEuc && target == kcSjis) return CodeStep::kEucToSjis;
  if (source == kcSjis && target == kcJis) return CodeStep::kSjisToJis;
  if (source == kcSjis && target == kcEuc) return CodeStep::kSjisToEuc;
  return CodeStep::kCopy;
}

std::size_t ConvertStep(CodeStep step, std::string_view text, bool at_end, StepState& state,
                        std::string& out) {
  switch (step) {
    case CodeStep::kJisToEuc:
      return JisToEucStep(text, at_end, state, out);
    case CodeStep::kJisToSjis:
      return JisToSjisStep(text, at_end, state, out);
    case CodeStep::kEucToJis:
      return EucToJisStep(text, at_end, state, out);
    case CodeStep::kEucToSjis:
      return EucToSjisStep(text, at_end, out);
    case CodeStep::kSjisToJis:
      return SjisToJisStep(text, at_end, state, out);
    case CodeStep::kSjisToEuc:
      return SjisToEucStep(text, at_end, out);
    case CodeStep::kCopy:
      break;
  }
  out.append(text);
  return text.size();
}

}  // namespace tovi
