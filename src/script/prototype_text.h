#pragma once
// A build-time reading of a routine prototype: its kind, its name and its Index, for the tables
// that pair prototypes with their handlers (routine_table.h). DeclareRoutine stays the reading
// that counts when scripts run; a test holds the two readings together.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovi::script {

enum class RoutineKind { kProcedure, kIntFunction, kRealFunction, kStrFunction, kMalformed };

namespace prototype_text {

constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

constexpr bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

constexpr std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

constexpr bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The run of name characters at the front of `s`.
constexpr std::string_view LeadingWord(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && IsNameChar(s[n])) ++n;
  return s.substr(0, n);
}

// What follows the keyword that opens the prototype and the blanks after it.
constexpr std::string_view AfterKeyword(std::string_view text) {
  text = Trimmed(text);
  const std::string_view keyword = LeadingWord(text);
  return Trimmed(text.substr(keyword.size()));
}

// Position of the last `word` (any case) that stands alone; npos when there is none.
constexpr std::size_t FindLastWord(std::string_view text, std::string_view word) {
  for (std::size_t at = text.size(); at >= word.size(); --at) {
    const std::size_t start = at - word.size();
    if (!SameLetters(text.substr(start, word.size()), word)) continue;
    const bool alone_before = start == 0 || !IsNameChar(text[start - 1]);
    const bool alone_after = at == text.size() || !IsNameChar(text[at]);
    if (alone_before && alone_after) return start;
  }
  return std::string_view::npos;
}

constexpr int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (UpperAscii(c) >= 'A' && UpperAscii(c) <= 'F') return UpperAscii(c) - 'A' + 10;
  return -1;
}

}  // namespace prototype_text

constexpr std::string_view NameOfPrototype(std::string_view text) {
  return prototype_text::LeadingWord(prototype_text::AfterKeyword(text));
}

constexpr RoutineKind KindOfPrototype(std::string_view text) {
  using namespace prototype_text;
  const std::string_view keyword = LeadingWord(Trimmed(text));
  if (SameLetters(keyword, "PROCEDURE")) return RoutineKind::kProcedure;
  if (!SameLetters(keyword, "FUNCTION")) return RoutineKind::kMalformed;
  // A function's type follows the colon after its name and its parameters.
  std::string_view rest = Trimmed(AfterKeyword(text).substr(NameOfPrototype(text).size()));
  if (!rest.empty() && rest.front() == '(') {
    const std::size_t close = rest.find(')');
    if (close == std::string_view::npos) return RoutineKind::kMalformed;
    rest = Trimmed(rest.substr(close + 1));
  }
  if (rest.empty() || rest.front() != ':') return RoutineKind::kMalformed;
  const std::string_view type = LeadingWord(Trimmed(rest.substr(1)));
  if (SameLetters(type, "INTEGER")) return RoutineKind::kIntFunction;
  if (SameLetters(type, "REAL")) return RoutineKind::kRealFunction;
  if (SameLetters(type, "STRING")) return RoutineKind::kStrFunction;
  return RoutineKind::kMalformed;
}

// The number after the last word "Index", decimal or hexadecimal after "$"; 0 when none.
constexpr std::int32_t IndexOfPrototype(std::string_view text) {
  using namespace prototype_text;
  const std::size_t at = FindLastWord(text, "INDEX");
  if (at == std::string_view::npos) return 0;
  std::string_view number = Trimmed(text.substr(at + 5));
  int base = 10;
  if (!number.empty() && number.front() == '$') {
    base = 16;
    number.remove_prefix(1);
  }
  std::int32_t value = 0;
  for (char c : number) {
    const int digit = DigitValue(c);
    if (digit < 0 || digit >= base) break;
    value = value * base + digit;
  }
  return value;
}

}  // namespace tovi::script
