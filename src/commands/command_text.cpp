/*
 * Takes Shift_JIS command text apart: ParseCommandText yields the letter and argument, and the
 * other functions split, read or compare such pieces. They share no state, and input that is too
 * short or empty gives empty values or nullopt instead of an error.
 */
#include "commands/command_text.h"

#include <limits>

#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

std::string WithoutLineBreaks(std::string_view body) {
  std::string text;
  for (char c : body) {
    if (c != '\r' && c != '\n') text += c;
  }
  return text;
}

}  // namespace

CommandText ParseCommandText(std::string_view body) {
  // Line breaks go first, so a wrapped argument is joined again: "#g 1\r\n2" gives letter "G" and
  // argument "12".
  const std::string text = WithoutLineBreaks(body);
  std::size_t pos = 0;
  auto next_char = [&]() {
    // Past the end this yields "" without moving, so a body of one character gives an empty letter
    // and argument.
    if (pos >= text.size()) return std::string();
    const std::size_t length = SjisCharLength(text, pos);
    std::string character = text.substr(pos, length);
    pos += length;
    return character;
  };
  next_char();  // the start character
  CommandText command;
  command.letter = SjisToUpper(next_char());
  next_char();  // normally the blank after the letter
  command.argument = pos < text.size() ? text.substr(pos) : std::string();
  return command;
}

std::optional<std::size_t> DigitsOnly(std::string_view argument) {
  if (argument.empty()) return std::nullopt;
  std::size_t value = 0;
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  for (char c : argument) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::size_t digit = static_cast<std::size_t>(c - '0');
    // Tests before multiplying, so the value never wraps; once at kMax it stays there for the
    // remaining digits.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

PasswordAndArgument SplitPassword(std::string_view argument) {
  const std::string& wide_blank = Sjis("　");
  // Stepping by character keeps a trail byte 0x81 followed by "@" from matching the full-width
  // blank, 0x81 0x40. "abc 12" gives "abc" and "12"; a leading blank gives an empty password.
  for (std::size_t pos = 0; pos < argument.size(); pos += SjisCharLength(argument, pos)) {
    std::size_t blank = 0;
    if (argument[pos] == ' ') blank = 1;
    if (argument.compare(pos, wide_blank.size(), wide_blank) == 0) blank = wide_blank.size();
    if (blank != 0) {
      return {std::string(argument.substr(0, pos)), std::string(argument.substr(pos + blank))};
    }
  }
  return {std::string(argument), ""};
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // Unequal lengths count as a difference at once, since padding with 0 alone would make "a" equal
  // "a" plus a NUL byte.
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  const std::size_t length = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    difference |= x ^ y;
  }
  return difference == 0;
}

}  // namespace tovi
