#pragma once
// The pieces of a phone command mail: the start character, the command letter and the
// argument, and the word splits the commands use. Pure text rules, Shift_JIS throughout.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovi {

struct CommandText {
  std::string letter;    // the second character, ASCII letters upper-cased; "" when absent
  std::string argument;  // everything from the fourth character on
};

// The body with every CR and LF removed, then cut by characters: the first is the start
// character, the second the letter, the third is skipped whatever it is.
CommandText ParseCommandText(std::string_view body);

// A non-empty text of the digits 0 to 9 alone, as a number; nullopt otherwise. Numbers too
// large to matter read as SIZE_MAX (no link or favorite has that number).
std::optional<std::size_t> DigitsOnly(std::string_view argument);

struct PasswordAndArgument {
  std::string password;  // the first word
  std::string argument;  // what follows the blank after it; "" when nothing does
};

// A command argument that begins with the control password: the first word, up to a half-width
// or full-width blank, and the rest after that blank. Double-byte aware.
PasswordAndArgument SplitPassword(std::string_view argument);

// Equality of two secrets in time that depends on their lengths only, not on where they differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace tovi
