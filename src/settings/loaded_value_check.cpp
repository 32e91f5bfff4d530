// The check of a hand-edited settings file at load.

#include <optional>

#include "settings/ini_document.h"
#include "settings/setting_rules.h"
#include "settings/settings_store.h"
#include "text/code_page.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

// Booleans keep the file's own reading (any non-zero integer is true); lists and passwords
// have no rule of their own.
bool Checked(const KeyItem& item) {
  if (item.storage != Storage::kStored) return false;
  if (item.type != ValueType::kText && item.type != ValueType::kInt) return false;
  const SettingRule* rule = FindSettingRule(item.key_name);
  return item.type == ValueType::kInt || (rule && rule->kind != RuleKind::kAnyValue);
}

}  // namespace

void SettingsStore::ReplaceBadLoadedValues(const IniDocument& ini) {
  std::optional<SettingsStore> factory;
  for (const KeyItem& item : KeyTable()) {
    if (!Checked(item)) continue;
    // An entry left empty is the older files' "not set"; the readers have their fallbacks.
    std::optional<std::string> stored = ini.Get(Sjis(item.section), Sjis(item.ident));
    if (!stored || stored->empty() || !CheckSettingValue(item, *stored)) continue;
    if (!factory) {
      factory.emplace(ui_, secrets_, monitor_);
      factory->ResetToFactorySettings();
    }
    const std::string replacement = factory->GetText(item.key_name);
    monitor_.AddText(Sjis("設定ファイルの ") + Utf8ToSjis(item.key_name) + " = \"" + *stored +
                         Sjis("\" は使えない値です（") + AllowedValuesText(item) +
                         Sjis("）。この実行では工場出荷時の値 \"") + replacement +
                         Sjis("\" を使います"),
                     false, NaviColour::kErr);
    if (item.type == ValueType::kInt) {
      SetInt(item.key_name, factory->GetInt(item.key_name));
    } else {
      SetText(item.key_name, replacement);
    }
  }
}

}  // namespace tovi
