// What `config describe` tells of each setting: every setting a user can list has its meaning,
// every rule belongs to a setting, and every text survives the trip to Shift_JIS and back.

#include "settings/setting_rules.h"

#include <gtest/gtest.h>

#include "text/code_page.h"

namespace tovi {
namespace {

bool Listed(const KeyItem& item) {
  return item.storage == Storage::kStored || item.storage == Storage::kSessionOnly;
}

TEST(SettingRulesTest, EverySettingAUserCanListHasItsMeaning) {
  for (const KeyItem& item : KeyTable()) {
    if (!Listed(item)) continue;
    const SettingRule* rule = FindSettingRule(item.key_name);
    ASSERT_NE(rule, nullptr) << item.key_name;
    EXPECT_FALSE(rule->meaning.empty()) << item.key_name;
  }
}

TEST(SettingRulesTest, EveryRuleNamesAListedSettingOnceAndReadsInShiftJis) {
  for (const SettingRule& rule : SettingRules()) {
    // A rule of a name the table lacks would never be shown: a misspelt key.
    const KeyItem* item = FindKey(rule.key_name);
    ASSERT_NE(item, nullptr) << rule.key_name;
    EXPECT_TRUE(Listed(*item)) << rule.key_name;
    EXPECT_EQ(FindSettingRule(rule.key_name), &rule) << rule.key_name << " has two rules";
    for (std::string_view text : {rule.caption, rule.meaning, rule.unit}) {
      EXPECT_EQ(SjisToUtf8(Utf8ToSjis(text)), text) << rule.key_name;
    }
  }
}

}  // namespace
}  // namespace tovi
