/*
 * Lets the user choose weekdays as a thin view over a web::DaysDialog. A click goes to logic_
 * first, and ShowLogic then writes the resulting state back to the buttons, so the widgets keep no
 * rule of their own. OK asks logic_ for the days text: a refusal leaves the window open, an answer
 * goes into days_, from where Edit hands it to the caller.
 */
#include "gui/weekday_dialog.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/form_rows.h"
#include "gui/qt_text.h"

namespace tovi::gui {

WeekdayDialog::WeekdayDialog(std::string_view days, Ui& ui, QWidget* parent)
    : QDialog(parent), ui_(ui), logic_(days) {
  setWindowTitle(Caption("曜日設定"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Caption("スクリプトを起動したい曜日を選んでください")));
  every_day_ = new QRadioButton(Caption("毎日"));
  chosen_days_ = new QRadioButton(Caption("曜日を指定"));
  every_day_->setObjectName("every_day");
  chosen_days_->setObjectName("chosen_days");
  auto* group = new QButtonGroup(this);
  group->addButton(every_day_);
  group->addButton(chosen_days_);
  layout->addWidget(every_day_);
  layout->addWidget(chosen_days_);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(28, 0, 0, 6);
  for (int day = 0; day < 7; ++day) {
    boxes_[day] = new QCheckBox(ToQt(web::DaysDialog::DayNames()[day]));
    boxes_[day]->setObjectName(QString("day_%1").arg(day));
    row->addWidget(boxes_[day]);
    // Bound to clicked rather than toggled: setChecked in ShowLogic does not emit clicked, so
    // showing the state does not come back here as another tick.
    connect(boxes_[day], &QCheckBox::clicked, this, [this, day](bool on) {
      logic_.Tick(day, on);
      ShowLogic();
    });
  }
  row->addStretch();
  layout->addLayout(row);
  connect(every_day_, &QRadioButton::clicked, this, [this] {
    logic_.ChooseEveryDay();
    ShowLogic();
  });
  connect(chosen_days_, &QRadioButton::clicked, this, [this] {
    logic_.ChooseDays();
    ShowLogic();
  });
  layout->addWidget(OkCancelButtons(this, [this] { Ok(); }));
  ShowLogic();
}

void WeekdayDialog::ShowLogic() {
  // An exclusive group ignores setChecked(false) on its checked button; the call that checks the
  // other one makes the switch, so both calls are needed.
  every_day_->setChecked(logic_.every_day());
  chosen_days_->setChecked(!logic_.every_day());
  for (int day = 0; day < 7; ++day) boxes_[day]->setChecked(logic_.ticked(day));
}

void WeekdayDialog::Ok() {
  const web::DaysDialog::Answer answer = logic_.Ok();
  if (!answer.days) {
    ui_.ShowMessage(answer.refusal);  // the dialog stays open for a day to be ticked
    return;
  }
  // Stored before accept(), because Edit reads days() as soon as exec() returns.
  days_ = *answer.days;
  accept();
}

std::optional<std::string> WeekdayDialog::Edit(std::string_view days, Ui& ui, QWidget* parent) {
  WeekdayDialog dialog(days, ui, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.days();
}

}  // namespace tovi::gui
