// The registration list's rows, order, persistence and the workshop's save check.

#include "commands/script_registry.h"

#include <gtest/gtest.h>

#include "commands_fixture.h"

namespace tovi {
namespace {

using testing::S;

// Kind 1 becomes 一定間隔, kind 2 指定時間, and an undeclared or unknown kind 通常 with an empty time. With
// nothing declared, the days default to 毎日 and the category to 汎用.
TEST(ScriptEntryTest, DeclarationsBecomeTheRowsColumns) {
  ScriptDeclarations none;
  EXPECT_EQ(EntryFromDeclarations("plain", true, none),
            (ScriptEntry{"plain", true, S("通常"), "", "", "", S("毎日"), "", S("汎用")}));

  ScriptDeclarations clock;
  clock.schedule_kind = 2;
  clock.schedule_time = 730;
  // Days are one bit each from Monday up: 1 gives 月 and 16 gives 金, so 17 reads 月金. All seven
  // bits, 127 below, are spelled out day by day and do not become 毎日.
  clock.schedule_days = 1 + 16;  // dwMon + dwFri
  clock.menu_command = "NEWS";
  clock.memo = S("説明");
  clock.category = S("ニュース");
  EXPECT_EQ(EntryFromDeclarations("clock", false, clock),
            (ScriptEntry{"clock", false, S("指定時間"), "07:30", "NEWS", "", S("月金"), S("説明"),
                         S("ニュース")}));

  ScriptDeclarations interval;
  interval.schedule_kind = 1;
  interval.schedule_time = 30;
  interval.schedule_days = 127;
  EXPECT_EQ(EntryFromDeclarations("i", true, interval).start_condition, S("一定間隔"));
  EXPECT_EQ(EntryFromDeclarations("i", true, interval).time, "00:30");
  EXPECT_EQ(EntryFromDeclarations("i", true, interval).days, S("月火水木金土日"));

  ScriptDeclarations odd;
  odd.schedule_kind = 5;
  odd.schedule_time = 100;
  EXPECT_EQ(EntryFromDeclarations("odd", true, odd).start_condition, S("通常"));
  EXPECT_EQ(EntryFromDeclarations("odd", true, odd).time, "");
}

TEST(ScriptEntryTest, OptionColumnIsTheFirstItemOrAPrompt) {
  struct Case {
    const char* declared;
    const char* option;
  } cases[] = {{"", ""}, {"A,B", "A"}, {",B", "選択してください"}, {"東京", "東京"}};
  // Only the text before the first comma counts. ",B" has nothing there, so the column holds the
  // prompt to choose; a text without a comma is taken whole.
  for (const Case& c : cases) {
    ScriptDeclarations declared;
    declared.option = S(c.declared);
    EXPECT_EQ(EntryFromDeclarations("s", true, declared).option, S(c.option)) << c.declared;
  }
}

// The number is hours times 100 plus minutes, not a count of minutes: 730 splits into 7 and 30, 45
// into 0 and 45, and each part is padded to two digits.
TEST(ScriptEntryTest, ScheduleTimesHaveFourDigits) {
  EXPECT_EQ(ScheduleTimeText(730), "07:30");
  EXPECT_EQ(ScheduleTimeText(45), "00:45");
  EXPECT_EQ(ScheduleTimeText(2300), "23:00");
  EXPECT_EQ(ScheduleTimeText(0), "00:00");
}

class ScriptRegistryTest : public ::testing::Test, public testing::CommandsFixture {
 protected:
  ScriptRegistryTest() : registry(settings) {}

  void Add(const std::string& name, const char* condition, const char* category) {
    registry.Append({name, true, S(condition), "", "", "", S("毎日"), "", S(category)});
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : registry.Entries()) names.push_back(entry.name);
    return names;
  }

  ScriptRegistry registry;
};

TEST_F(ScriptRegistryTest, SortingByAColumnTogglesAndKeepsTiesInOrder) {
  Add("b", "通常", "y");
  Add("a", "一定間隔", "x");
  Add("c", "通常", "x");
  registry.SortByColumn(ScriptColumn::kName);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
  registry.SortByColumn(ScriptColumn::kName);
  EXPECT_EQ(Names(), (std::vector<std::string>{"c", "b", "a"}));
  // A new column starts ascending. Before this sort the order is c, b, a with categories x, y, x;
  // the two x rows keep their order, c before a, and b follows.
  registry.SortByColumn(ScriptColumn::kCategory);
  EXPECT_EQ(Names(), (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(ScriptRegistryTest, RemovalEnablingAndReplacementByFileName) {
  Add("news", "通常", "x");
  Add("News2", "通常", "x");
  Add("mail", "通常", "x");
  registry.RemoveForFile("news.kpx");  // case counts: nothing removed
  EXPECT_EQ(Names().size(), 3u);
  // The name without its extension must match as a whole, so News2 stays.
  registry.RemoveForFile("news.KPX");
  EXPECT_EQ(Names(), (std::vector<std::string>{"News2", "mail"}));
  EXPECT_TRUE(registry.SetEnabled("mail", false));
  EXPECT_FALSE(registry.Entries()[1].enabled);
  EXPECT_FALSE(registry.SetEnabled("nothing", false));
  registry.Remove({});
  EXPECT_EQ(Names().size(), 2u);
  // Both indexes refer to the list as it stands before the call; if rows were taken out from the
  // front one at a time, 1 would point past the end after the first.
  registry.Remove({0, 1});
  EXPECT_TRUE(Names().empty());
}

TEST_F(ScriptRegistryTest, TheListSurvivesSavingAndLoading) {
  ProgramFolder folder(dir / "home");
  ASSERT_TRUE(settings.LoadSettings(folder));  // makes the "Form" folder
  // The line break in the description and the double-byte texts are the hard part: each column
  // must come back in the same row after the files are read.
  registry.Append({"clock", false, S("指定時間"), "07:30", "NEWS", S("選択してください"), S("月金"),
                   S("朝の\nニュース"), S("分類")});
  Add("plain", "通常", "汎用");
  ASSERT_TRUE(settings.SaveSettings(folder));
  const auto saved = registry.Entries();

  SettingsStore reloaded(ui, secrets, monitor);
  ASSERT_TRUE(reloaded.LoadSettings(folder));
  EXPECT_FALSE(reloaded.registration_list_needs_rebuild());
  EXPECT_EQ(ScriptRegistry(reloaded).Entries(), saved);
}

TEST(SaveCheckTest, ListsEveryMissingDeclarationInOrder) {
  EXPECT_EQ(SaveCheckMessage("title('a'); memo('b'); CATEGORY('c');"), "");
  EXPECT_EQ(SaveCheckMessage("Memo('b'); Category('c');"), S("Titleが書かれていません"));
  // The break is written in front of the Memo and Category messages, not between messages, so the
  // text starts with one when Title is present.
  EXPECT_EQ(SaveCheckMessage("Title('a');"),
            S("\n\rMemoが書かれていません\n\rCategoryが書かれていません"));
  EXPECT_EQ(SaveCheckMessage(""), S("Titleが書かれていません\n\rMemoが書かれていません\n\r"
                                    "Categoryが書かれていません"));
}

}  // namespace
}  // namespace tovi
