#pragma once
// Japanese texts in the source are UTF-8; the program works in Shift_JIS. Sjis("…") gives the
// Shift_JIS form of a literal, converted once and cached for the life of the program, so that
// `text == Sjis("開始")` compares bytes as the program stores them.

#include <string>
#include <string_view>

namespace tovi {

// The returned reference stays valid for the life of the program.
const std::string& Sjis(std::string_view utf8_literal);

}  // namespace tovi
