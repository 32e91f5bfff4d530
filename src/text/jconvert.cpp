#include "text/jconvert.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/code_bytes.h"
#include "text/code_steps.h"

namespace tovi {
namespace {

using code_bytes::At;
using code_bytes::Byte;
using code_bytes::InRange;
using code_bytes::kEsc;

// Cells of the full-width JIS X 0208 characters for the half-width kana 0xA0-0xDF (JIS X 0201),
// indexed by byte - 0xA0. 0xA1-0xA5, 0xB0, 0xDE and 0xDF live in row 0x21; the letters in row
// 0x25. Entry 0xA0 is never used.
constexpr std::array<Byte, 64> kHalfKanaCells = {
    0x00, 0x23, 0x56, 0x57, 0x22, 0x26, 0x72, 0x21, 0x23, 0x25, 0x27, 0x29, 0x63, 0x65, 0x67, 0x43,
    0x3C, 0x22, 0x24, 0x26, 0x28, 0x2A, 0x2B, 0x2D, 0x2F, 0x31, 0x33, 0x35, 0x37, 0x39, 0x3B, 0x3D,
    0x3F, 0x41, 0x44, 0x46, 0x48, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x52, 0x55, 0x58, 0x5B, 0x5E,
    0x5F, 0x60, 0x61, 0x62, 0x64, 0x66, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6F, 0x73, 0x2B, 0x2C,
};

constexpr Byte kVoicedMark = 0xDE;      // ﾞ
constexpr Byte kSemiVoicedMark = 0xDF;  // ﾟ

bool IsBinaryByte(Byte b) { return b <= 0x07 || b == 0xFF; }

// The first position from `p` on whose byte may decide something: the bytes 0x08-0x7F but ESC
// decide nothing and are passed over, sixteen at a time where the processor can.
std::size_t SkipPlainBytes(std::string_view text, std::size_t p) {
#if defined(__SSE2__)
  const __m128i below_plain = _mm_set1_epi8(0x07);
  const __m128i escape = _mm_set1_epi8(static_cast<char>(kEsc));
  while (p + 16 <= text.size()) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + p));
    // Signed: 0x80-0xFF are negative, so "greater than 7" is exactly 0x08-0x7F.
    const __m128i plain =
        _mm_andnot_si128(_mm_cmpeq_epi8(bytes, escape), _mm_cmpgt_epi8(bytes, below_plain));
    if (_mm_movemask_epi8(plain) != 0xFFFF) break;
    p += 16;
  }
#endif
  while (p < text.size()) {
    const Byte b = At(text, p);
    if (b < 0x08 || b > 0x7F || b == kEsc) break;
    ++p;
  }
  return p;
}

// The look-ahead after a byte 0xA1-0xDF followed by 0xE0-0xEF: runs of high bytes that decide
// between EUC-JP and Shift_JIS. Returns the position of the byte that stopped it.
std::size_t LookAhead(std::string_view text, std::size_t q, CodeKind& result) {
  while (q < text.size() && At(text, q) >= 0x40 && result == kcEucOrSjis) {
    Byte b = At(text, q);
    if (InRange(b, 0x81, 0x8D) || InRange(b, 0x8F, 0x9C)) {
      result = kcSjis;
    } else if (InRange(b, 0xFD, 0xFE)) {
      result = kcEuc;
    }
    ++q;
  }
  return q;
}

// One step of the main scan at byte p (p + 1 < size). Returns the position after the last byte
// consumed.
std::size_t ScanStep(std::string_view text, std::size_t p, CodeKind& result) {
  const std::size_t n = text.size();
  Byte b = At(text, p);
  if (b == kEsc) {
    if (At(text, p + 1) != '$') return p + 2;
    if (p + 2 >= n) return n;
    Byte c = At(text, p + 2);
    if (c == 'B') result = kcJis;
    if (c == '@') result = kcOldJis;
    return p + 3;
  }
  if (IsBinaryByte(b)) {
    result = kcBinary;
    return p + 1;
  }
  if (b <= 0x7F || b == 0x80 || b == 0xA0) return p + 1;
  if (InRange(b, 0x81, 0x8D) || InRange(b, 0x8F, 0x9F)) {
    result = kcSjis;
    return p + 1;
  }
  if (InRange(b, 0xF0, 0xFE)) {
    result = kcEuc;
    return p + 1;
  }
  Byte c = At(text, p + 1);
  if (b == 0x8E) {
    if (InRange(c, 0x40, 0x7E) || InRange(c, 0x80, 0xA0) || InRange(c, 0xE0, 0xFC)) {
      result = kcSjis;
    } else if (InRange(c, 0xA1, 0xDF)) {
      result = kcEucOrSjis;
    }
    return p + 2;
  }
  if (InRange(b, 0xA1, 0xDF)) {
    if (InRange(c, 0xF0, 0xFE)) {
      result = kcEuc;
    } else if (InRange(c, 0xA1, 0xDF)) {
      result = kcEucOrSjis;
    } else if (InRange(c, 0xE0, 0xEF)) {
      result = kcEucOrSjis;
      std::size_t stop = LookAhead(text, p + 1, result);
      return stop < n ? stop + 1 : n;
    } else if (c <= 0x9F) {
      result = kcSjis;
    }
    return p + 2;
  }
  // b is 0xE0-0xEF.
  if (InRange(c, 0x40, 0x7E) || InRange(c, 0x80, 0xA0)) {
    result = kcSjis;
  } else if (InRange(c, 0xFD, 0xFE)) {
    result = kcEuc;
  } else if (InRange(c, 0xA1, 0xFC)) {
    result = kcEucOrSjis;
  }
  return p + 2;
}

// A whole text through one of the conversions, `reserve` bytes set aside for the result.
std::string ConvertWhole(CodeStep step, std::string_view text, std::size_t reserve) {
  std::string out;
  out.reserve(reserve);
  StepState state;
  ConvertStep(step, text, true, state, out);
  return out;
}

}  // namespace

std::string_view CodeKindName(int kind) {
  switch (kind) {
    case kcAscii:
      return "kcAscii";
    case kcBinary:
      return "kcBinary";
    case kcJis:
      return "kcJis";
    case kcOldJis:
      return "kcOldJis";
    case kcEuc:
      return "kcEuc";
    case kcSjis:
      return "kcSjis";
    case kcEucOrSjis:
      return "kcEucOrSjis";
    default:
      return "";
  }
}

CodeKind DetectCode(std::string_view text) {
  const std::size_t n = text.size();
  if (n == 0) return kcAscii;
  const std::size_t prescan = std::min(kBinaryPrescanLength, n - 1);
  for (std::size_t i = 0; i < prescan; ++i) {
    if (IsBinaryByte(At(text, i))) return kcBinary;
  }
  CodeKind result = kcAscii;
  std::size_t p = 0;
  // The last byte never starts a test.
  while ((result == kcAscii || result == kcEucOrSjis) && p + 1 < n) {
    p = SkipPlainBytes(text, p);
    if (p + 1 >= n) break;
    p = ScanStep(text, p, result);
  }
  return result;
}

std::string ConvertCode(std::string_view text, int target) {
  return ConvertCode(text, DetectCode(text), target);
}

std::string ConvertCode(std::string_view text, CodeKind source, int target) {
  const CodeStep step = StepFor(source, target);
  if (step == CodeStep::kCopy) return std::string(text);
  return ConvertWhole(step, text, text.size() + text.size() / 4);
}

std::array<Byte, 2> HalfKanaToJis(std::string_view text, std::size_t& position, KanaSource source) {
  const std::size_t width = source == KanaSource::kEuc ? 2 : 1;  // bytes of one half-width kana
  Byte k = At(text, position + width - 1);
  position += width;
  Byte cell = kHalfKanaCells[k - 0xA0];
  if (InRange(k, 0xA1, 0xA5) || k == 0xB0 || k == kVoicedMark || k == kSemiVoicedMark) {
    return {0x21, cell};
  }
  Byte mark = 0;
  if (position + width <= text.size() &&
      (source == KanaSource::kSjis || At(text, position) == 0x8E)) {
    mark = At(text, position + width - 1);
  }
  if (mark == kVoicedMark) {
    if (k == 0xB3) {
      cell = 0x74;
      position += width;
    } else if (InRange(k, 0xB6, 0xC4) || InRange(k, 0xCA, 0xCE)) {
      cell = static_cast<Byte>(cell + 1);
      position += width;
    }
  } else if (mark == kSemiVoicedMark && InRange(k, 0xCA, 0xCE)) {
    cell = static_cast<Byte>(cell + 2);
    position += width;
  }
  return {0x25, cell};
}

std::string JisToEuc(std::string_view text) {
  return ConvertWhole(CodeStep::kJisToEuc, text, text.size());
}

std::string JisToSjis(std::string_view text) {
  return ConvertWhole(CodeStep::kJisToSjis, text, text.size());
}

std::string EucToSjis(std::string_view text) {
  return ConvertWhole(CodeStep::kEucToSjis, text, text.size());
}

std::string SjisToEuc(std::string_view text) {
  return ConvertWhole(CodeStep::kSjisToEuc, text, text.size() + text.size() / 8);
}

std::string SjisToJis(std::string_view text) {
  return ConvertWhole(CodeStep::kSjisToJis, text, text.size() + text.size() / 4);
}

std::string EucToJis(std::string_view text) {
  return ConvertWhole(CodeStep::kEucToJis, text, text.size() + text.size() / 4);
}

}  // namespace tovi
