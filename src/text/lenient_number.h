#pragma once
// Numbers typed into settings and texts are read leniently: a text that is not a number gives
// the caller's fixed default instead of an error.

#include <optional>
#include <string_view>

namespace tovi {

// A decimal integer with optional sign, surrounded by optional blanks, within 32 bits.
std::optional<int> ParseInt(std::string_view text);
int ParseIntOr(std::string_view text, int fallback);

// A decimal number such as "0.5" (no exponent, no hex), surrounded by optional blanks.
std::optional<double> ParseDecimal(std::string_view text);
double ParseDecimalOr(std::string_view text, double fallback);

}  // namespace tovi
