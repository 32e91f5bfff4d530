#pragma once
// Conversions between texts and numbers, shared by the evaluators and the built-ins.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovi::script {

// StrToInt's rules: optional leading blanks, optional sign, then decimal digits or a
// hexadecimal number introduced by '$' or "0x"; nothing may follow; within 64 bits.
std::optional<std::int64_t> ParseIntegerText(std::string_view text);

// An integer literal token: decimal or '$' hexadecimal; 0 when it does not fit or has no digits.
std::int64_t IntegerLiteralValue(std::string_view token);

// A decimal number with '.' as decimal point and an optional exponent, blanks around allowed.
std::optional<double> ParseRealText(std::string_view text);

// The value of a tkString token: a quoted literal, an unterminated literal as written, or a
// character code. Raises the character-code error for '#' or "#$" without digits.
std::string DecodeStringToken(std::string_view token);

// FloatToStr: at most 15 significant digits, fixed or shortest scientific notation.
std::string FloatToText(double value);

// Real to Integer, truncating toward zero; raises the range error outside 64 bits.
std::int64_t TruncateToInteger(double value);

// Raises the arithmetic error for an infinite or NaN result.
[[noreturn]] void FailNotFinite(double value);

// The value itself when finite; the arithmetic errors otherwise. Inline: every Real operator
// checks its result.
inline double CheckedReal(double value) {
  if (std::isfinite(value)) [[likely]]
    return value;
  FailNotFinite(value);
}

}  // namespace tovi::script
