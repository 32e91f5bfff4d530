/*
 * Parses integers and decimals with std::from_chars after trimming blanks and one leading plus,
 * and accepts a number only when it fills the remaining text. The fallback variants turn every
 * refusal into the caller's default.
 */
#include "text/lenient_number.h"

#include <charconv>

#include "text/sjis.h"

namespace tovi {
namespace {

// Needed because std::from_chars takes a minus sign but no plus.
std::string_view WithoutPlus(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return text;
}

}  // namespace

std::optional<int> ParseInt(std::string_view text) {
  text = WithoutPlus(TrimBlanks(text));
  if (text.empty()) return std::nullopt;
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12px" stops at 'p' and 2147483648 overflows int; both are refused.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int ParseIntOr(std::string_view text, int fallback) { return ParseInt(text).value_or(fallback); }

std::optional<double> ParseDecimal(std::string_view text) {
  text = WithoutPlus(TrimBlanks(text));
  if (text.empty()) return std::nullopt;
  double value = 0;
  // With the fixed format "1e3" stops at 'e', so the end test refuses it.
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

double ParseDecimalOr(std::string_view text, double fallback) {
  return ParseDecimal(text).value_or(fallback);
}

}  // namespace tovi
