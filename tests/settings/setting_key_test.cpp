/*
 * Checks that a setting's name leads to its row in the key table, both while compiling and at run
 * time. Rows are compared by address, so each way of looking up must end at the same table entry.
 */
#include "settings/setting_key.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "settings/key_table.h"

namespace tovi {
namespace {

// A name written in the code is found while compiling.
constexpr SettingKey kServerKey = "POPサーバー";
// Ties this name to the first row: reordering the table stops the build here.
static_assert(kServerKey.item() == &key_table_rows::kTable[0]);
static_assert(SettingKey("最大分割数").item()->key_name == "最大分割数");
// An unknown name still compiles; it just has no row.
static_assert(SettingKey("存在しない").item() == nullptr);

TEST(SettingKeyTest, EveryNameFindsItsOwnRowAtRunTime) {
  std::set<std::string_view> names;
  for (const KeyItem& item : KeyTable()) {
    ASSERT_TRUE(names.insert(item.key_name).second) << item.key_name;  // one row per name
    EXPECT_EQ(SettingKey(std::string(item.key_name)).item(), &item) << item.key_name;
    EXPECT_EQ(SettingKey(item.key_name).item(), &item) << item.key_name;
  }
}

TEST(SettingKeyTest, AWrittenNameFindsTheRowTheRunTimeSearchFinds) {
  EXPECT_EQ(kServerKey.item(), FindKey("POPサーバー"));
  EXPECT_EQ(SettingKey("メールの削除").item(), FindKey("メールの削除"));
  // Likewise expects this name in the last row, so a row appended after it fails here.
  EXPECT_EQ(SettingKey("OAuthTokenCommand").item(), &KeyTable().back());
  EXPECT_EQ(kServerKey.name(), "POPサーバー");
}

TEST(SettingKeyTest, AnUnknownNameKeepsTheNameAndNoRow) {
  const std::string typed = "存在しないキー";
  const SettingKey runtime(typed);
  EXPECT_EQ(runtime.item(), nullptr);
  EXPECT_EQ(runtime.name(), typed);
  const SettingKey written("存在しないキー");
  EXPECT_EQ(written.item(), nullptr);
  EXPECT_EQ(written.name(), "存在しないキー");
  const char* pointer = "POP-PORT";
  // A pointer, unlike a literal, has no length in its type, yet must find the same row.
  EXPECT_EQ(SettingKey(pointer).item(), FindKey("POP-PORT"));
  EXPECT_EQ(SettingKey(std::string_view("POPサーバ")).item(), nullptr);  // a prefix is no name
}

}  // namespace
}  // namespace tovi
