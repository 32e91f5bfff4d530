#pragma once
// jconvert: tells which Japanese character code a byte string is written in (ISO-2022-JP, called
// JIS here, EUC-JP or Shift_JIS) and converts between the three. This is the gate through which
// foreign-coded text (web pages, attachment names) comes in; inside, everything is Shift_JIS.
//
// Every routine takes any bytes and never reads past the end of its input: a test or pair that
// would need a byte beyond the end decides nothing (detection) or ends the conversion with what
// was produced so far, and an escape cut off by the end is dropped.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "text/base64.h"  // Base64Encode / Base64Decode belong to this unit's interface

namespace tovi {

enum CodeKind : int {
  kcAscii = 0,   // nothing decided: 7-bit text without a JIS escape, or an empty text
  kcBinary = 1,  // a byte 0x00-0x07 or 0xFF was seen
  kcJis = 2,     // two-byte mode entered by ESC $ B
  kcOldJis = 3,  // two-byte mode entered by ESC $ @
  kcEuc = 4,
  kcSjis = 5,
  kcEucOrSjis = 6,  // high bytes seen that fit both EUC-JP and Shift_JIS
};

// The name scripts and the command line use ("kcSjis"); "" for a value outside the enum.
std::string_view CodeKindName(int kind);

// How many leading bytes the binary pre-scan looks at.
inline constexpr std::size_t kBinaryPrescanLength = 512;

CodeKind DetectCode(std::string_view text);

// `target` is kcJis, kcEuc or kcSjis; any other value, and a text detected as kcAscii,
// kcBinary, kcEucOrSjis or already in the target code, comes back unchanged.
std::string ConvertCode(std::string_view text, int target);
// The same for a text whose code DetectCode gave as `source`.
std::string ConvertCode(std::string_view text, CodeKind source, int target);

std::string JisToEuc(std::string_view text);
std::string JisToSjis(std::string_view text);  // cut at the first NUL of the result
std::string EucToJis(std::string_view text);
std::string EucToSjis(std::string_view text);
std::string SjisToJis(std::string_view text);
std::string SjisToEuc(std::string_view text);

// The arithmetic mapping between JIS X 0208 row/cell bytes and Shift_JIS (byte arithmetic, no
// range test). Inline: the conversions run it for every character.
inline std::array<unsigned char, 2> JisToSjisPair(unsigned char j1, unsigned char j2) {
  const auto s1 = static_cast<unsigned char>(((j1 + 1) >> 1) + (j1 < 0x5F ? 0x70 : 0xB0));
  const auto s2 =
      static_cast<unsigned char>(j2 + ((j1 & 1) == 0 ? 0x7E : (j2 < 0x60 ? 0x1F : 0x20)));
  return {s1, s2};
}

inline std::array<unsigned char, 2> SjisToJisPair(unsigned char s1, unsigned char s2) {
  const int adjust = s2 < 0x9F ? 1 : 0;
  const auto j1 = static_cast<unsigned char>(((s1 - (s1 < 0xA0 ? 0x70 : 0xB0)) << 1) - adjust);
  const auto j2 =
      static_cast<unsigned char>(s2 - (adjust == 0 ? 0x7E : (s2 >= 0x80 ? 0x20 : 0x1F)));
  return {j1, j2};
}

// Which text a half-width kana is read from: Shift_JIS holds the kana byte itself; EUC-JP holds
// 0x8E followed by it.
enum class KanaSource { kSjis, kEuc };

// The full-width JIS X 0208 pair for the half-width kana at `position` (Shift_JIS: the kana byte;
// EUC-JP: the 0x8E before it), joining a following voiced or semi-voiced mark where the letter
// takes one. Advances `position` past everything consumed. The caller guarantees that the kana
// byte lies inside the text.
std::array<unsigned char, 2> HalfKanaToJis(std::string_view text, std::size_t& position,
                                           KanaSource source);

}  // namespace tovi
