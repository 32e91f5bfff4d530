/*
 * Checks the switches that change the filter's work for a limited time, and how long each one
 * lasts. The first test uses ItemSwitches alone, while the others pass text through
 * RunBuiltInFilter with a settings store. The store's settings stay the same between two calls, so
 * any difference in the output comes from the switches.
 */
#include "model/item_switches.h"

#include <gtest/gtest.h>

#include "settings/filter_settings.h"
#include "support/folder_fixture.h"

namespace tovi {
namespace {

TEST(ItemSwitchesTest, ResetForMailTurnsFiltersAndDetailBackOnOnly) {
  ItemSwitches switches;
  switches.menu_command = "NEWS";
  switches.disabled_filters = {"1", "7"};
  switches.detail_flag = false;
  switches.mail_filter_flag = false;
  EXPECT_TRUE(switches.IsFilterDisabled(kMfDeleteSpace));
  EXPECT_FALSE(switches.IsFilterDisabled(kMfExtractTableData));
  switches.ResetForMail();
  EXPECT_TRUE(switches.disabled_filters.empty());
  EXPECT_TRUE(switches.detail_flag);
  // The pending skip belongs to the next text that reaches the filter, whatever mail that is.
  EXPECT_FALSE(switches.mail_filter_flag);
  EXPECT_EQ(switches.menu_command, "NEWS");
}

class FilterUnderSwitchesTest : public ::testing::Test, public testing::FolderFixture {
 protected:
  FilterUnderSwitchesTest() : monitor(ui, loop), store(ui, secrets, monitor) {}

  MonitorLog monitor;
  SettingsStore store;
  ItemSwitches switches;
};

TEST_F(FilterUnderSwitchesTest, ClearedMailFilterFlagSkipsOneTextOnly) {
  store.SetBool("TABを削除", true);
  switches.mail_filter_flag = false;
  EXPECT_EQ(RunBuiltInFilter("a\tb\r\n", store, switches), "a\tb\r\n");
  // The filter itself sets the flag again after the skipped text, which came back unchanged down
  // to its \r\n.
  EXPECT_TRUE(switches.mail_filter_flag);
  EXPECT_EQ(RunBuiltInFilter("a\tb\r\n", store, switches), "ab\n");
}

TEST_F(FilterUnderSwitchesTest, SpaceStepKeepsHalfWidthSpacesForOneMailOnly) {
  store.SetBool("スペースを削除", true);
  switches.disabled_filters = {"1"};
  EXPECT_EQ(RunBuiltInFilter("a b", store, switches), "a b");
  // The reset empties the list of disabled filters, so the stored setting applies in full again.
  switches.ResetForMail();
  EXPECT_EQ(RunBuiltInFilter("a b", store, switches), "ab");
}

}  // namespace
}  // namespace tovi
