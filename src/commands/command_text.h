#pragma once
// The pieces of a phone command mail: the start character, the command letter and the
// argument, and the word splits the commands use. Pure text rules, Shift_JIS throughout.

#include <array>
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

// The menu words of a menu call: the command word up to the first half-width or full-width
// space ("NO COMMAND STRINGS (TOVI)" when the text is empty or starts with one) and the option
// after it, untrimmed.
struct MenuWords {
  std::string command;
  std::string option;
};
MenuWords SplitMenuWords(std::string_view text);

// The menu arguments of an option: index 0 the whole option, 1..10 its words separated by
// half-width or full-width spaces (the tenth and later words all land in 10, the last one
// staying); `count` the number of words stored, at most 9. An empty option gives count 0.
struct MenuArguments {
  std::array<std::string, 11> words;
  int count = 0;
};
MenuArguments SplitMenuArguments(std::string_view option);

// Sender check for commands: the address equals the phone's address (the domain's letter case
// ignored) or one of the allowed senders.
bool SameMailAddress(std::string_view a, std::string_view b);

// Equality of two secrets in time that depends on their lengths only, not on where they differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace tovi
