/*
 * Runs the built-in filter's settings functions against a real SettingsStore and checks what they
 * read, write and show. Every test gets a fresh fixture, so it starts from the default settings
 * and adds its own. Within a test the steps build on each other, because the store keeps what
 * earlier calls wrote. Some setters change a second setting as well, and the tests check both.
 */
#include "settings/filter_settings.h"

#include <gtest/gtest.h>

#include "support/folder_fixture.h"

namespace tovi {
namespace {

class FilterSettingsTest : public ::testing::Test, public testing::FolderFixture {
 protected:
  FilterSettingsTest() : monitor(ui, loop), store(ui, secrets, monitor) {}

  // Must stay above store: members are built in the order declared, and store's constructor is
  // given monitor.
  MonitorLog monitor;
  SettingsStore store;
};

TEST_F(FilterSettingsTest, ReadsEveryStepFromItsSetting) {
  store.SetBool("返信行を削除", true);
  store.SetBool("URLを削除", true);
  store.SetBool("J-PHONE用に最適化", true);
  store.SetBool("全角→半角変換を最適化", false);
  store.SetText("改行文字", Sjis("■に置換え"));
  store.SetLines("繰り返し文字列の削除リスト", {"--"});
  // This is a copy of the settings as they are now, so the switch turned on further down shows
  // only in a fresh read.
  BuiltInFilterOptions options = ReadBuiltInFilterOptions(store);
  EXPECT_TRUE(options.delete_quoted_lines);
  EXPECT_TRUE(options.delete_urls);
  EXPECT_FALSE(options.delete_box_drawing);
  EXPECT_TRUE(options.convert_punctuation);     // 句読点変換 starts on
  EXPECT_FALSE(options.keep_short_full_width);  // needs both J-PHONE options
  store.SetBool("全角→半角変換を最適化", true);
  EXPECT_TRUE(ReadBuiltInFilterOptions(store).keep_short_full_width);
  EXPECT_EQ(options.repeated_strings, std::vector<std::string>{"--"});
  EXPECT_EQ(options.line_break_choice, Sjis("■に置換え"));

  ItemSwitches switches;
  // The quoted line goes but its line break stays, the URL ends at the blank and leaves " b", and
  // a final \n is added that the input did not have.
  EXPECT_EQ(RunBuiltInFilter(">x\r\nhttp://a b", store, switches), "\n b\n");
}

TEST_F(FilterSettingsTest, RepeatedStringListButtonsWriteTheirMessages) {
  store.SetLines("繰り返し文字列の削除リスト", {"--", "=="});
  std::string field = "**";
  AddRepeatedStringEntry(store, monitor, field);
  // A new entry goes in front of the list, which fixes the indexes used for the removals below.
  EXPECT_EQ(store.GetLines("繰り返し文字列の削除リスト"),
            (std::vector<std::string>{"**", "--", "=="}));
  EXPECT_TRUE(field.empty());
  field = "==";
  AddRepeatedStringEntry(store, monitor, field);
  EXPECT_TRUE(testing::MonitorHas(monitor, "同じ文字がすでに登録されています"));
  EXPECT_TRUE(Logged("同じ文字がすでに登録されています"));  // shown in an alert box
  EXPECT_TRUE(field.empty());
  // The refused duplicate emptied the field too, so this call is the empty-input case.
  AddRepeatedStringEntry(store, monitor, field);
  EXPECT_TRUE(testing::MonitorHas(monitor, "追加する文字が入力されていません"));
  RemoveRepeatedStringEntry(store, -1);
  EXPECT_EQ(store.GetLines("繰り返し文字列の削除リスト").size(), 3u);
  // Indexes count from 0, so 1 takes out "--" from "**", "--", "==".
  RemoveRepeatedStringEntry(store, 1);
  EXPECT_EQ(store.GetLines("繰り返し文字列の削除リスト"), (std::vector<std::string>{"**", "=="}));
}

TEST_F(FilterSettingsTest, FullStopDeletionAndConversionExcludeEachOther) {
  SetFullStopDeletionSetting(store, true);
  EXPECT_TRUE(store.GetBool("句読点の「。」は削除する"));
  EXPECT_FALSE(store.GetBool("句読点変換"));
  SetFullStopDeletionSetting(store, false);
  EXPECT_TRUE(store.GetBool("句読点変換"));
  // The link works from both sides: turning the conversion off turns the deletion on, just as
  // turning the deletion off turned the conversion on.
  SetPunctuationConversionSetting(store, false);
  EXPECT_TRUE(store.GetBool("句読点の「。」は削除する"));
}

TEST_F(FilterSettingsTest, TheLineBreakChoiceIsShownWhileTheConversionIsOn) {
  SetLineBreakConversionSetting(store, true);
  EXPECT_TRUE(store.GetBool("改行文字用Visible"));
  SetLineBreakConversionSetting(store, false);
  EXPECT_FALSE(store.GetBool("改行コードを削除する"));
  EXPECT_FALSE(store.GetBool("改行文字用Visible"));
}

TEST_F(FilterSettingsTest, ThePageShowsTheLineBreakChoiceAndJPhoneGroupByTheirSettings) {
  EXPECT_FALSE(LineBreakChoiceShown(store));
  store.SetBool("改行コードを削除する", true);  // as the factory file has it, without the flag
  EXPECT_TRUE(LineBreakChoiceShown(store));
  SetLineBreakConversionSetting(store, false);
  EXPECT_FALSE(LineBreakChoiceShown(store));
  EXPECT_FALSE(store.GetBool("改行文字用Visible"));

  EXPECT_FALSE(JPhoneGroupShown(store));
  store.SetText("携帯電話の会社", "J-PHONE");
  EXPECT_TRUE(JPhoneGroupShown(store));
  store.SetText("携帯電話の会社", "AU");
  EXPECT_FALSE(JPhoneGroupShown(store));
  // Either condition is enough: the company is still AU here, and this setting alone brings the
  // group back.
  store.SetBool("J-PHONE用の設定を表示する", true);
  EXPECT_TRUE(JPhoneGroupShown(store));
}

}  // namespace
}  // namespace tovi
