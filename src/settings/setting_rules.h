#pragma once
// What a value of each setting may be, and what the setting means, kept apart from the key
// table so that a setting's row and its rule can be added independently. A setting without a
// row here takes any value of its type.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/key_table.h"

namespace tovi {

enum class RuleKind {
  kAnyValue,     // anything of the key's type
  kWholeNumber,  // an integer from `minimum` to `maximum`
  kDecimal,      // a decimal number from `minimum` to `maximum`
  kPort,         // 1–65535, or "標準" for the protocol's usual port
  kChoice,       // exactly one of `choices`
  kNonEmpty,     // any text but an empty one
  kCommandLine,  // a program and its arguments, quoted as in a shell (quotes closed)
};

struct SettingRule {
  std::string_view key_name{};
  RuleKind kind{RuleKind::kAnyValue};
  double minimum{};
  double maximum{};
  std::span<const std::string_view> choices{};  // UTF-8 source forms
  std::string_view unit{};
  std::string_view caption{};  // the control's caption, where it differs from the key name
  std::string_view meaning{};
};

// nullptr when the setting has no rule of its own.
const SettingRule* FindSettingRule(std::string_view key_name);
// Every rule, in no particular order.
std::span<const SettingRule> SettingRules();

// The allowed values in words (Shift_JIS), e.g. "a whole number from 1 to 50".
std::string AllowedValuesText(const KeyItem& item);

// Nullopt when `value` (Shift_JIS, as the user typed it) is allowed for the setting; else the
// refusal, naming the key, the value and the allowed values (Shift_JIS).
std::optional<std::string> CheckSettingValue(const KeyItem& item, std::string_view value);

// A boolean as a person types it: true/false, 1/0, yes/no, on/off in any case.
std::optional<bool> ParseBoolWord(std::string_view text);

// The key names nearest to `name` (UTF-8) by edit distance, closest first, at most `count`.
std::vector<std::string_view> NearestKeyNames(std::string_view name, std::size_t count);

}  // namespace tovi
