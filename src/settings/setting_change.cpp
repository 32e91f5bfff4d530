/*
 * Checks a typed value, converts it to the setting's own type and stores it. Refusals return
 * before the first write.
 */
#include "settings/setting_change.h"

#include "settings/setting_rules.h"
#include "settings/splitter_settings.h"
#include "text/code_page.h"
#include "text/lenient_number.h"
#include "text/sjis.h"

namespace tovi {

std::optional<std::string> ChangeSetting(SettingsStore& settings, const KeyItem& item,
                                         std::string_view value) {
  if (item.type == ValueType::kListControl) {
    return Utf8ToSjis(item.key_name) + " is a list of rows; edit it with its own commands";
  }
  // Any lines are allowed, so there is nothing to check.
  if (item.type != ValueType::kLines) {
    if (auto refusal = CheckSettingValue(item, value)) return refusal;
  }
  switch (item.type) {
    case ValueType::kBool:
      // CheckSettingValue has refused unreadable text, so neither this optional nor ParseInt's is
      // empty.
      settings.SetBool(item.key_name, *ParseBoolWord(value));
      break;
    case ValueType::kInt:
      settings.SetInt(item.key_name, *ParseInt(value));
      break;
    case ValueType::kLines:
      settings.SetLines(item.key_name, SplitLines(value));
      break;
    default:
      settings.SetText(item.key_name, value);
  }
  // Must follow the store, because the carrier is read back from settings.
  if (item.key_name == "携帯電話の会社") SelectCarrier(settings, settings.GetText(item.key_name));
  return std::nullopt;
}

}  // namespace tovi
