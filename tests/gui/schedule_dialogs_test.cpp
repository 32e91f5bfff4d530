// The start-condition and weekday dialogs as a person uses them: what they preset from the
// stored texts, which choices a script's declared schedule kind leaves visible, and the texts
// "OK" gives back (or the refusal that keeps the weekday dialog open).

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include "gui/qt_ui.h"
#include "gui/start_condition_dialog.h"
#include "gui/weekday_dialog.h"
#include "modal_answerer.h"
#include "text/code_page.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

using gui::StartConditionDialog;
using gui::WeekdayDialog;
using testing::ModalAnswerer;
using Logic = web::StartConditionDialog;

// Widget texts are compared as QString built from UTF-8, while the schedule and weekday texts that
// go in and out of the dialogs are compared as Sjis.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(StartConditionDialogTest, DeclaredKindDecidesTheVisibleChoices) {
  struct Case {
    int kind;
    bool normal, interval, clock;
  };
  // Kind 0 leaves just the normal choice and kind 3 offers the three together. Kinds 1 and 2
  // expect the same pair, interval and clock.
  for (const Case& c : {Case{0, true, false, false}, Case{1, false, true, true},
                        Case{2, false, true, true}, Case{3, true, true, true}}) {
    // The stored text is "通常" in each case, even for kinds 1 and 2 that hide that choice, so the
    // visibility can come from the kind alone.
    StartConditionDialog dialog({Sjis("通常"), ""}, c.kind);
    // The dialog is never shown here, so isVisible() would be false throughout. isVisibleTo() asks
    // whether the widget would appear if the dialog did.
    EXPECT_EQ(dialog.choice_button(Logic::kNormal)->isVisibleTo(&dialog), c.normal) << c.kind;
    EXPECT_EQ(dialog.choice_button(Logic::kInterval)->isVisibleTo(&dialog), c.interval) << c.kind;
    EXPECT_EQ(dialog.interval_list()->isVisibleTo(&dialog), c.interval) << c.kind;
    EXPECT_EQ(dialog.choice_button(Logic::kClock)->isVisibleTo(&dialog), c.clock) << c.kind;
    EXPECT_EQ(dialog.hour_field()->isVisibleTo(&dialog), c.clock) << c.kind;
  }
}

TEST(StartConditionDialogTest, PresetsAndAnswers) {
  StartConditionDialog interval({Sjis("一定間隔"), "05:00"}, Logic::kAllChoices);
  EXPECT_EQ(interval.windowTitle(), U("起動条件の設定"));
  EXPECT_TRUE(interval.choice_button(Logic::kInterval)->isChecked());
  // The stored "05:00" is a length here, not a time of day, and selects the five-hour item.
  // Reading the schedule back gives the same text.
  EXPECT_EQ(interval.interval_list()->currentText(), U("5時間間隔"));
  EXPECT_EQ(interval.schedule().start_condition, Sjis("一定間隔"));
  EXPECT_EQ(interval.schedule().time, "05:00");

  interval.interval_list()->setCurrentIndex(0);
  EXPECT_EQ(interval.schedule().time, "00:30");
  interval.interval_list()->setEditText(U("毎時"));  // not an item
  // Text that matches no item leaves the time at the last item picked, index 0 with "00:30".
  EXPECT_EQ(interval.schedule().time, "00:30");

  StartConditionDialog fresh({Sjis("通常"), ""}, Logic::kAllChoices);
  // Without a stored time the list shows its prompt and the clock fields start at 10:00, yet the
  // answer's time stays empty as long as "通常" is chosen.
  EXPECT_EQ(fresh.interval_list()->currentText(), U("指定してください"));
  EXPECT_EQ(fresh.hour_field()->value(), 10);
  EXPECT_EQ(fresh.minute_field()->value(), 0);
  EXPECT_EQ(fresh.schedule().start_condition, Sjis("通常"));
  EXPECT_EQ(fresh.schedule().time, "");
  // Setting a time chooses the clock.
  fresh.hour_field()->setValue(7);
  fresh.minute_field()->setValue(5);
  EXPECT_TRUE(fresh.choice_button(Logic::kClock)->isChecked());
  EXPECT_EQ(fresh.schedule().start_condition, Sjis("指定時間"));
  // Both parts are padded to two digits: 7 and 5 become "07:05".
  EXPECT_EQ(fresh.schedule().time, "07:05");

  StartConditionDialog clock({Sjis("指定時間"), "23:59"}, 2);
  EXPECT_EQ(clock.hour_field()->value(), 23);
  EXPECT_EQ(clock.minute_field()->value(), 59);
  EXPECT_EQ(clock.schedule().time, "23:59");
}

TEST(StartConditionDialogTest, EditReturnsTheAnswerOrNothingWhenCancelled) {
  ModalAnswerer answers;
  // The answer has to be queued first, because Edit returns only after its dialog has been closed.
  answers.Then(ModalAnswerer::Click("OK"));
  auto answer = StartConditionDialog::Edit({Sjis("一定間隔"), "12:00"}, 1, nullptr);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->start_condition, Sjis("一定間隔"));
  EXPECT_EQ(answer->time, "12:00");
  answers.Then(ModalAnswerer::Click(U("キャンセル")));
  EXPECT_FALSE(StartConditionDialog::Edit({Sjis("通常"), ""}, 3, nullptr).has_value());
  EXPECT_TRUE(answers.all_answered());
}

TEST(WeekdayDialogTest, PresetsTicksAndEveryDay) {
  gui::QtUi ui;
  WeekdayDialog every(Sjis("毎日"), ui);
  EXPECT_EQ(every.windowTitle(), U("曜日設定"));
  EXPECT_TRUE(every.every_day_button()->isChecked());
  // "毎日" is held by the button alone; the seven boxes stay unticked.
  for (int day = 0; day < 7; ++day) EXPECT_FALSE(every.day_box(day)->isChecked());
  // Ticking a box moves the choice to the chosen days, and going back to every day clears the
  // ticks again.
  every.day_box(2)->click();  // 水
  EXPECT_TRUE(every.chosen_days_button()->isChecked());
  every.every_day_button()->click();
  EXPECT_FALSE(every.day_box(2)->isChecked());

  WeekdayDialog chosen(Sjis("月水金"), ui);
  EXPECT_TRUE(chosen.chosen_days_button()->isChecked());
  // Boxes count from Monday as 0 to Sunday as 6, so "月水金" ticks 0, 2 and 4.
  const bool expected[7] = {true, false, true, false, true, false, false};
  for (int day = 0; day < 7; ++day) EXPECT_EQ(chosen.day_box(day)->isChecked(), expected[day]);
}

TEST(WeekdayDialogTest, OkGivesTheDaysInWeekOrderAndRefusesNone) {
  gui::QtUi ui;
  ModalAnswerer answers;
  answers.Then([](QWidget* modal) {
    auto* dialog = dynamic_cast<WeekdayDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    // Coming from "毎日" no box is ticked, so the first OK has no day to give and is refused.
    dialog->chosen_days_button()->click();
    ModalAnswerer::Click("OK")(modal);  // returns once the refusal was answered
    EXPECT_TRUE(modal->isVisible());
    // Sunday is clicked before Tuesday on purpose: the answer below is "火日", in week order and not
    // in click order.
    dialog->day_box(6)->click();  // 日
    dialog->day_box(1)->click();  // 火
    ModalAnswerer::Click("OK")(modal);
  });
  // Queued second, as the refusal box opens while the first handler is still running inside the
  // dialog.
  answers.Then(ModalAnswerer::Click("OK"));  // the refusal
  auto days = WeekdayDialog::Edit(Sjis("毎日"), ui, nullptr);
  ASSERT_TRUE(days.has_value());
  EXPECT_EQ(*days, Sjis("火日"));
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], U("曜日を一つ以上指定してください。"));

  answers.Then(ModalAnswerer::Click("OK"));
  EXPECT_EQ(WeekdayDialog::Edit(Sjis("土"), ui, nullptr), Sjis("土"));
  answers.Then(ModalAnswerer::Click(U("キャンセル")));
  EXPECT_FALSE(WeekdayDialog::Edit(Sjis("土"), ui, nullptr).has_value());
}

}  // namespace
}  // namespace tovi
