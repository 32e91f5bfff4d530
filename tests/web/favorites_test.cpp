// The favorites list as the favorites page and the editor change it, kept in the settings.

#include "web/favorites.h"

#include <gtest/gtest.h>

#include "support/settings_fixture.h"
#include "text/code_page.h"

namespace tovi::web {
namespace {

// The settings come from a base class, so they exist before the favorites member is built on them.
class FavoritesTest : public ::testing::Test, public tovi::testing::SettingsFixture {
 protected:
  FavoritesTest() : favorites(settings) {}

  // Register may rewrite the address it is given, so it needs a string of its own. A failed
  // ASSERT_EQ leaves only this helper; the calling test goes on.
  void Add(const char* name, const char* url) {
    std::string url_field = Utf8ToSjis(url);
    ASSERT_EQ(favorites.Register(Utf8ToSjis(name), url_field), "");
  }

  FavoritesList favorites;
};

TEST_F(FavoritesTest, RegisterCompletesTheAddressAndNamesTheRow) {
  std::string url_field = "www.a.jp/";
  EXPECT_EQ(favorites.Register("", url_field), "");
  EXPECT_EQ(url_field, "Http://www.a.jp/");
  Add("B", "HTTPS://b.jp/");
  const auto all = favorites.All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].number, "1");
  EXPECT_EQ(SjisToUtf8(all[0].name), "名称なし");
  EXPECT_EQ(SjisToUtf8(all[0].start_condition), "通常");
  EXPECT_EQ(all[0].time, "");
  EXPECT_EQ(SjisToUtf8(all[0].days), "毎日");
  EXPECT_EQ(all[1].address, "HTTPS://b.jp/");

  // An empty address gives a message instead of a row, so the count stays at 2.
  std::string empty;
  EXPECT_EQ(SjisToUtf8(favorites.Register("x", empty)), "URLを指定してください");
  EXPECT_EQ(favorites.All().size(), 2u);
}

TEST_F(FavoritesTest, RemoveRenumbers) {
  Add("one", "http://1/");
  Add("two", "http://2/");
  Add("three", "http://3/");
  // Remove takes positions from 0, so {1} drops "two". The numbers in the rows start at 1, and
  // "three" moves from 3 to 2.
  favorites.Remove({1});
  const auto all = favorites.All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].number, "1");
  EXPECT_EQ(all[1].number, "2");
  EXPECT_EQ(all[1].name, "three");
}

TEST_F(FavoritesTest, PasteFromBrowserNeedsAPage) {
  std::string name, url;
  EXPECT_EQ(SjisToUtf8(favorites.PasteFromBrowser("", "", name, url)),
            "ブラウザがホームページを読み込んでいません");
  // With a page loaded the row is added at once, and its name also comes back through the
  // argument.
  EXPECT_EQ(favorites.PasteFromBrowser("http://p/", "Title", name, url), "");
  EXPECT_EQ(name, "Title");
  EXPECT_EQ(favorites.All().at(0).address, "http://p/");
}

TEST_F(FavoritesTest, EditorStoresWhatIsTypedAndSurvivesASave) {
  Add("one", "http://1/");
  // The typed number 9 is not kept, as a row's number follows its position. The address gets no
  // scheme here, unlike in Register.
  favorites.Update(
      0, {"9", "edited", "no-scheme", Utf8ToSjis("指定時間"), "07:00", Utf8ToSjis("月金")});
  ProgramFolder folder(dir / "home");
  ASSERT_TRUE(EnsureFolder(folder.root()));
  ASSERT_TRUE(settings.SaveSettings(folder));
  // Emptying the settings first proves that the row read below comes from the saved files, not
  // from memory.
  settings.ResetToDefaults();
  EXPECT_TRUE(favorites.All().empty());
  ASSERT_TRUE(settings.LoadSettings(folder));
  const auto all = favorites.All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].number, "1");
  EXPECT_EQ(all[0].address, "no-scheme");
  EXPECT_EQ(all[0].time, "07:00");
  EXPECT_EQ(SjisToUtf8(all[0].days), "月金");
}

TEST_F(FavoritesTest, EditorRunsTheScheduleDialogsAndWritesBackOnOk) {
  Add("one", "http://1/");
  FavoriteEditor editor(favorites, 0);
  StartConditionDialog start = editor.OpenStartCondition();
  EXPECT_TRUE(start.visible(StartConditionDialog::kNormal));
  EXPECT_TRUE(start.visible(StartConditionDialog::kClock));
  start.set_choice(StartConditionDialog::kInterval);
  // Item 2 gives 02:00. The editor's caption adds a unit that the stored time leaves out.
  start.select_interval_item(2);
  editor.ApplyStartCondition(start.Ok());
  DaysDialog days = editor.OpenDays();
  EXPECT_TRUE(days.every_day());
  // Day 5 is Saturday, and ticking it takes the place of "every day".
  days.Tick(5, true);
  editor.ApplyDays(*days.Ok().days);
  EXPECT_EQ(SjisToUtf8(editor.TimeCaption()), "02:00分");
  // Nothing changes before OK.
  EXPECT_EQ(SjisToUtf8(favorites.All()[0].start_condition), "通常");
  editor.Ok();
  EXPECT_EQ(SjisToUtf8(favorites.All()[0].start_condition), "一定間隔");
  EXPECT_EQ(favorites.All()[0].time, "02:00");
  EXPECT_EQ(SjisToUtf8(favorites.All()[0].days), "土");
}

}  // namespace
}  // namespace tovi::web
