// The start-condition and day dialogs' logic, from stored texts to the choices and back.

#include "web/schedule_texts.h"

#include <gtest/gtest.h>

#include "text/code_page.h"

namespace tovi::web {
namespace {

// Checks that the two schedule dialogs open on stored texts and that Ok turns the current choices
// back into such texts. Stored texts are Shift_JIS, so S converts what goes in and U what comes
// out. Several tests change one dialog step by step, and each Ok reflects the calls made before
// it.
std::string S(const char* utf8) { return Utf8ToSjis(utf8); }
std::string U(const std::string& sjis) { return SjisToUtf8(sjis); }

TEST(StartConditionDialogTest, IntervalItemIsPreselectedAndKept) {
  StartConditionDialog dialog({S("一定間隔"), "05:00"}, StartConditionDialog::kAllChoices);
  EXPECT_EQ(dialog.choice(), StartConditionDialog::kInterval);
  EXPECT_EQ(U(dialog.interval_text()), "5時間間隔");
  const Schedule ok = dialog.Ok();
  EXPECT_EQ(U(ok.start_condition), "一定間隔");
  EXPECT_EQ(ok.time, "05:00");
}

TEST(StartConditionDialogTest, IntervalTexts) {
  StartConditionDialog dialog({S("一定間隔"), "00:30"}, 1);
  EXPECT_EQ(U(dialog.interval_text()), "30分間隔");
  EXPECT_EQ(dialog.Ok().time, "00:30");
  // Item 0 is the half hour and item n stands for n hours, so the 24 items end with item 23,
  // "23:00".
  dialog.select_interval_item(23);
  EXPECT_EQ(dialog.Ok().time, "23:00");
  // The item reads "7時間間隔"; this shorter text matches none, so Ok falls back to "00:30".
  dialog.set_interval_text(S("7時間"));
  EXPECT_EQ(dialog.Ok().time, "00:30");
  // An unknown stored time leaves the list at its prompt, which OK reads as not an item.
  StartConditionDialog unknown({S("一定間隔"), "24:00"}, 3);
  EXPECT_EQ(U(unknown.interval_text()), "指定してください");
  EXPECT_EQ(unknown.Ok().time, "00:30");
  EXPECT_EQ(StartConditionDialog::IntervalItems().size(), 24u);
}

TEST(StartConditionDialogTest, ClockTimeAndNormal) {
  StartConditionDialog clock({S("指定時間"), "07:05"}, 2);
  EXPECT_EQ(clock.hour(), 7);
  EXPECT_EQ(clock.minute(), 5);
  EXPECT_EQ(clock.Ok().time, "07:05");
  clock.set_time_of_day(23, 59);
  EXPECT_EQ(clock.Ok().time, "23:59");
  clock.set_choice(StartConditionDialog::kNormal);
  EXPECT_EQ(U(clock.Ok().start_condition), "通常");
  // The normal start condition has no time, so Ok drops the 23:59 set above.
  EXPECT_EQ(clock.Ok().time, "");
  StartConditionDialog fresh({S("通常"), ""}, 3);
  // Without a stored time the clock opens at 10:00.
  EXPECT_EQ(fresh.hour(), 10);
  EXPECT_EQ(fresh.minute(), 0);
}

TEST(StartConditionDialogTest, DeclaredKindDecidesTheChoices) {
  using D = StartConditionDialog;
  struct Case {
    int kind;
    bool normal, interval, clock;
  } cases[] = {{0, true, false, false},
               {1, false, true, true},
               {2, false, true, true},
               {3, true, true, true},
               {7, true, true, true}};
  for (const Case& c : cases) {
    D dialog({S("通常"), ""}, c.kind);
    EXPECT_EQ(dialog.visible(D::kNormal), c.normal) << c.kind;
    EXPECT_EQ(dialog.visible(D::kInterval), c.interval) << c.kind;
    EXPECT_EQ(dialog.visible(D::kClock), c.clock) << c.kind;
    // Kinds 1 and 2 do not offer the stored 通常, so the dialog has to move to a choice that is
    // visible.
    EXPECT_TRUE(dialog.visible(dialog.choice())) << c.kind;
  }
}

TEST(DaysDialogTest, OpensOnTheStoredDays) {
  DaysDialog every(S("毎日"));
  EXPECT_TRUE(every.every_day());
  EXPECT_EQ(U(*every.Ok().days), "毎日");
  DaysDialog some(S("水月"));
  EXPECT_FALSE(some.every_day());
  // Box 0 is 月 and box 2 is 水. Ok writes the days in the order of the week, whatever order they
  // were stored in.
  EXPECT_TRUE(some.ticked(0));
  EXPECT_TRUE(some.ticked(2));
  EXPECT_FALSE(some.ticked(1));
  EXPECT_EQ(U(*some.Ok().days), "月水");
}

TEST(DaysDialogTest, TickingAndRefusal) {
  DaysDialog dialog(S("毎日"));
  // Ticking a day also leaves the every-day choice.
  dialog.Tick(6, true);
  dialog.Tick(4, true);
  EXPECT_FALSE(dialog.every_day());
  EXPECT_EQ(U(*dialog.Ok().days), "金日");
  dialog.ChooseEveryDay();
  // Choosing every day clears the ticks, so going back to single days starts with none and Ok
  // refuses.
  EXPECT_FALSE(dialog.ticked(6));
  dialog.ChooseDays();
  const DaysDialog::Answer refused = dialog.Ok();
  EXPECT_FALSE(refused.days);
  EXPECT_EQ(U(refused.refusal), "曜日を一つ以上指定してください。");
}

}  // namespace
}  // namespace tovi::web
