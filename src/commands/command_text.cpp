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

bool IsFullWidthSpaceAt(std::string_view text, std::size_t pos) {
  return text.compare(pos, 2, Sjis("　")) == 0 && IsSjisCharBoundary(text, pos);
}

std::string DomainLower(std::string_view address) {
  std::string text(TrimBlanks(address));
  const std::size_t at = text.rfind('@');
  if (at == std::string::npos) return text;
  return text.substr(0, at + 1) + SjisToLower(text.substr(at + 1));
}

}  // namespace

CommandText ParseCommandText(std::string_view body) {
  const std::string text = WithoutLineBreaks(body);
  std::size_t pos = 0;
  auto next_char = [&]() {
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
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

MenuWords SplitMenuWords(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size(); pos += SjisCharLength(text, pos)) {
    std::size_t space = 0;
    if (text[pos] == ' ') space = 1;
    if (IsFullWidthSpaceAt(text, pos)) space = 2;
    if (space == 0) continue;
    if (pos == 0) {
      return {"NO COMMAND STRINGS (TOVI)", std::string(text.substr(space))};
    }
    return {std::string(text.substr(0, pos)), std::string(text.substr(pos + space))};
  }
  if (text.empty()) return {"NO COMMAND STRINGS (TOVI)", ""};
  return {std::string(text), ""};
}

MenuArguments SplitMenuArguments(std::string_view option) {
  MenuArguments arguments;
  if (option.empty()) return arguments;
  arguments.words[0] = std::string(option);
  const std::string s = std::string(option) + " ";
  std::size_t a = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); i += SjisCharLength(s, i)) {
    if (s[i] == ' ') {
      arguments.words[a] = s.substr(start, i - start);
      a = std::min<std::size_t>(a + 1, 10);
      start = i + 1;
    } else if (IsFullWidthSpaceAt(s, i)) {
      arguments.words[a] = s.substr(start, i - start);
      a = std::min<std::size_t>(a + 1, 10);
      start = i + 2;
      // The character after a full-width space joins the next word unexamined.
      i += 2;
      if (i >= s.size()) break;
    }
  }
  arguments.count = static_cast<int>(a) - 1;
  return arguments;
}

bool SameMailAddress(std::string_view a, std::string_view b) {
  const std::string left = DomainLower(a);
  return !left.empty() && left == DomainLower(b);
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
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
