/*
 * Checks what the per-mail reset does to the switches themselves and, through BuiltInFilter, to
 * text. Disabled filters are kept as strings, and the reset empties that list.
 */
#include "text/item_switches.h"

#include <gtest/gtest.h>

#include "text/builtin_filter.h"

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

TEST(ItemSwitchesTest, SpaceStepKeepsHalfWidthSpacesForOneMailOnly) {
  BuiltInFilterOptions options;
  options.delete_spaces = true;
  ItemSwitches switches;
  switches.disabled_filters = {"1"};
  // The option asks for spaces to be deleted in both calls. The entry "1" alone holds that step
  // back, so the same text gives "a b" before the reset and "ab" after it.
  EXPECT_EQ(BuiltInFilter("a b", options, switches), "a b");
  switches.ResetForMail();
  EXPECT_EQ(BuiltInFilter("a b", options, switches), "ab");
}

}  // namespace
}  // namespace tovi
