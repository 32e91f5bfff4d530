/*
 * Shows a schedule as three radio buttons, two of them with an input row beneath, and turns the
 * widgets back into a schedule. A Logic object supplies captions, visibility and starting values
 * during construction and is then dropped, so from there on the widgets hold the state. schedule()
 * feeds that state into a fresh Logic and returns what its Ok() makes of it.
 */
#include "gui/start_condition_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/form_rows.h"
#include "gui/qt_text.h"

namespace tovi::gui {
namespace {

using Logic = web::StartConditionDialog;

// The rows under a choice are indented like the explanation after its bracket.
QWidget* Indented(QLayout* row) {
  auto* holder = new QWidget;
  row->setContentsMargins(28, 0, 0, 6);
  holder->setLayout(row);
  return holder;
}

QSpinBox* NumberField(int maximum, int value, const char* name) {
  auto* field = new QSpinBox;
  field->setRange(0, maximum);
  field->setValue(value);
  field->setObjectName(name);
  field->setMinimumWidth(64);
  return field;
}

}  // namespace

StartConditionDialog::StartConditionDialog(const web::Schedule& current, int declared_kind,
                                           QWidget* parent)
    : QDialog(parent), declared_kind_(declared_kind) {
  setWindowTitle(Caption("起動条件の設定"));
  const Logic logic(current, declared_kind);
  AddChoices(logic);
}

void StartConditionDialog::AddChoices(const Logic& logic) {
  auto* layout = new QVBoxLayout(this);
  // Indexed by choice; the null entry marks the choice without fields. The rows are built before
  // the loop, which also gives interval_, hour_ and minute_ their values for the connections
  // below.
  const std::array<QWidget*, 3> rows = {nullptr, IntervalRow(logic), ClockRow(logic)};
  for (int i = 0; i < 3; ++i) {
    const auto choice = static_cast<Logic::Choice>(i);
    choices_[i] = new QRadioButton(ToQt(Logic::ChoiceCaption(choice)));
    choices_[i]->setObjectName(QString("start_choice_%1").arg(i));
    choices_[i]->setChecked(logic.choice() == choice);
    choices_[i]->setVisible(logic.visible(choice));
    layout->addWidget(choices_[i]);
    if (rows[i]) {
      rows[i]->setVisible(logic.visible(choice));
      layout->addWidget(rows[i]);
    }
  }
  // Touching a choice's field chooses it, as a person setting a time would expect.
  connect(interval_, &QComboBox::currentTextChanged, this,
          [this] { choices_[Logic::kInterval]->setChecked(true); });
  // As with the interval, connected only after the starting values are in and choices_ is filled.
  // An earlier connection would fire from setValue while the radio button pointers are still null.
  for (QSpinBox* field : {hour_, minute_}) {
    connect(field, &QSpinBox::valueChanged, this,
            [this] { choices_[Logic::kClock]->setChecked(true); });
  }
  layout->addWidget(OkCancelButtons(this, [this] { accept(); }));
}

QWidget* StartConditionDialog::IntervalRow(const Logic& logic) {
  interval_ = new QComboBox;
  interval_->setObjectName("interval_list");
  interval_->setEditable(true);
  interval_->setInsertPolicy(QComboBox::NoInsert);
  interval_->setMinimumWidth(160);
  for (const std::string& item : Logic::IntervalItems()) interval_->addItem(ToQt(item));
  const int item = interval_->findText(ToQt(logic.interval_text()));
  // For a text outside the list findText gives -1, and index -1 empties the edit line. The custom
  // text must therefore be put in after this call, not before.
  interval_->setCurrentIndex(item);
  if (item < 0) interval_->setEditText(ToQt(logic.interval_text()));
  auto* row = new QHBoxLayout;
  row->addWidget(interval_);
  row->addStretch();
  return Indented(row);
}

QWidget* StartConditionDialog::ClockRow(const Logic& logic) {
  hour_ = NumberField(23, logic.hour(), "hour_field");
  minute_ = NumberField(59, logic.minute(), "minute_field");
  auto* row = new QHBoxLayout;
  row->addWidget(hour_);
  row->addWidget(new QLabel(Caption("時")));
  row->addWidget(minute_);
  row->addWidget(new QLabel(Caption("分")));
  row->addStretch();
  return Indented(row);
}

web::Schedule StartConditionDialog::schedule() const {
  // Nothing of the original schedule is kept here, only the declared kind. Interval and time are
  // both handed over whichever choice is checked, for example 7 and 30 from the clock fields while
  // the interval is chosen; Ok() decides what counts.
  Logic logic(web::Schedule{}, declared_kind_);
  for (int i = 0; i < 3; ++i) {
    if (choices_[i]->isChecked()) logic.set_choice(static_cast<Logic::Choice>(i));
  }
  logic.set_interval_text(FromQt(interval_->currentText()));
  logic.set_time_of_day(hour_->value(), minute_->value());
  return logic.Ok();
}

std::optional<web::Schedule> StartConditionDialog::Edit(const web::Schedule& current,
                                                        int declared_kind, QWidget* parent) {
  StartConditionDialog dialog(current, declared_kind, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Read while the dialog still exists, since the answer comes from its widgets.
  return dialog.schedule();
}

}  // namespace tovi::gui
