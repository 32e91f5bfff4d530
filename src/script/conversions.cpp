/*
 * Converts between the text of scripts and their values: Integers, Reals and string tokens one
 * way, Reals to text the other, and Reals to Integers by truncation. Both Integer readers share
 * ParseDigits for the magnitude and SignedValue for sign and range. The two text parsers return
 * nothing for malformed input, the literal reader returns 0, and the remaining errors are raised
 * through Fail. No state is kept between calls.
 */
#include "script/conversions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "script/messages.h"
#include "script/script_error.h"
#include "text/hex_digit.h"

namespace tovi::script {

namespace {

// Unsigned digits of `base`; every byte must be a digit; up to 64 bits of value (hexadecimal
// may fill the sign bit, as a bit pattern).
std::optional<std::uint64_t> ParseDigits(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    const int d = HexValue(c);
    if (d < 0 || d >= base) return std::nullopt;
    // Tested before multiplying, because the unsigned product would wrap unnoticed. Sixteen
    // hexadecimal F digits just fit; a seventeenth digit is refused.
    if (value > (UINT64_MAX - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
      return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  return value;
}

// Hexadecimal keeps all 64 bits as they are, so $FFFFFFFFFFFFFFFF is -1, and 1 with a minus before
// it. Decimal must fit the signed range.
std::optional<std::int64_t> SignedValue(std::uint64_t magnitude, bool negative, bool hex) {
  if (hex) {
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? static_cast<std::int64_t>(0 - magnitude) : value;
  }
  if (negative) {
    // The negative side reaches one further: -9223372036854775808 is accepted, the same digits
    // without the sign are not. Negating as unsigned avoids signed overflow at that value.
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
    return static_cast<std::int64_t>(0 - magnitude);
  }
  if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace

// Skips leading spaces only; anything after the digits, even a space, makes the text invalid. The
// sign comes before the prefix, so -$10 gives -16 while $-10 gives nothing.
std::optional<std::int64_t> ParseIntegerText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::string_view rest = text.substr(i);
  bool hex = false;
  if (!rest.empty() && rest[0] == '$') {
    hex = true;
    rest.remove_prefix(1);
  } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    hex = true;
    rest.remove_prefix(2);
  }
  const auto magnitude = ParseDigits(rest, hex ? 16 : 10);
  if (!magnitude) return std::nullopt;
  return SignedValue(*magnitude, negative, hex);
}

// Knows only the $ prefix, not 0x. Text that is no number or is out of range gives 0, which the
// caller cannot tell from a literal zero.
std::int64_t IntegerLiteralValue(std::string_view token) {
  const bool hex = !token.empty() && token[0] == '$';
  const auto magnitude = ParseDigits(hex ? token.substr(1) : token, hex ? 16 : 10);
  if (!magnitude) return 0;
  return SignedValue(*magnitude, false, hex).value_or(0);
}

std::optional<double> ParseRealText(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Digits on both sides of the point are counted together, so "5." and ".5" pass but "." does
  // not.
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // The shape is checked before this point because strtod alone would also take "inf", "nan" and
  // hexadecimal. It needs a terminated string, which a view does not promise.
  const std::string copy(text);
  const double value = std::strtod(copy.c_str(), nullptr);
  // "1E999" becomes infinite and is refused.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::string DecodeStringToken(std::string_view token) {
  if (!token.empty() && token.front() == '\'' && (token.size() == 1 || token.back() == '\'')) {
    std::string_view inner = token.size() >= 2 ? token.substr(1, token.size() - 2) : "";
    std::string value;
    for (std::size_t i = 0; i < inner.size(); ++i) {
      value += inner[i];
      // A doubled quote stands for one: 'it''s' gives it's.
      if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
    }
    return value;
  }
  const auto hash = token.find('#');
  if (hash == std::string_view::npos) return std::string(token);
  const auto hex_at = token.find("#$");
  const bool hex = hex_at != std::string_view::npos;
  const std::size_t from = hex ? hex_at + 2 : hash + 1;
  // At most three characters are read as the code: #65 and #$41 both give A. A character that is
  // no digit fails, whereas a code of 256 or more, such as #300, gives an empty string.
  const auto code = ParseDigits(token.substr(from, 3), hex ? 16 : 10);
  if (!code) Fail(msg::BadCharCode(), std::string(token));
  if (*code >= 256) return {};
  return std::string(1, static_cast<char>(*code));
}

std::string FloatToText(double value) {
  if (value == 0) return "0";  // -0 too
  char buffer[64];
  // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 reads 0.3.
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  std::string text(buffer);
  const auto e = text.find('E');
  if (e == std::string::npos) return text;
  // "1E+20" -> "1E20", "1.5E-05" -> "1.5E-5": the shortest exponent.
  std::string exponent = text.substr(e + 1);
  const bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return text.substr(0, e + 1) + (negative ? "-" : "") + exponent;
}

std::int64_t TruncateToInteger(double value) {
  const double truncated = std::trunc(value);
  // Written as a negated range so that NaN fails too. The upper bound is exclusive because 2^63 is
  // a double but not an Integer.
  if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0))
    Fail(msg::IntegerRange());
  return static_cast<std::int64_t>(truncated);
}

// Whatever is not NaN is reported as overflow, so call this only for values already found not
// finite.
void FailNotFinite(double value) {
  if (std::isnan(value)) Fail(msg::FloatInvalid());
  Fail(msg::FloatOverflow());
}

}  // namespace tovi::script
