/*
 * Edits one script's properties in a ScriptProperties object that the caller owns and must keep
 * alive as long as the dialog. The two set buttons write their answers straight into its `shown`
 * entry, and ShowSchedule() copies them to the labels, while the option is stored only by Ok().
 * Rejecting the dialog restores nothing in that object, so the caller must use it only after the
 * dialog was accepted.
 */
#include "gui/script_properties_dialog.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFormLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "gui/form_rows.h"
#include "gui/qt_text.h"
#include "gui/start_condition_dialog.h"
#include "gui/weekday_dialog.h"

namespace tovi::gui {

ScriptPropertiesDialog::ScriptPropertiesDialog(ScriptProperties& properties,
                                               std::string_view start_character, Ui& ui,
                                               QWidget* parent)
    : QDialog(parent),
      open_link([](const QString& address) { QDesktopServices::openUrl(QUrl(address)); }),
      properties_(properties),
      ui_(ui) {
  setWindowTitle(ToQt(properties.Caption()));
  setObjectName("script_properties");
  start_condition_ = FramedValue();
  start_condition_->setObjectName("start_condition");
  time_ = FramedValue();
  time_->setObjectName("time");
  time_->setMinimumWidth(60);
  days_ = FramedValue();
  days_->setObjectName("days");
  command_ = new QLabel;
  command_->setObjectName("command");
  command_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  description_ = new QPlainTextEdit(ToQt(properties.shown.description));
  description_->setObjectName("description");
  description_->setReadOnly(true);
  description_->setMinimumSize(380, 90);
  // Mouse events of a text widget arrive at its viewport, so the filter has to sit there and not
  // on description_ itself.
  description_->viewport()->installEventFilter(this);
  BuildOptionList();

  auto* form = new QFormLayout;
  // WithSetButton() fills in set_start_ here and set_days_ below; neither button may be used
  // before its row is added.
  form->addRow(Caption("起動条件"), WithSetButton({start_condition_, time_}, &set_start_));
  form->addRow(Caption("このスクリプトを呼出すコマンド"), command_);
  form->addRow(Caption("オプション"), option_);
  form->addRow(Caption("起動する曜日"), WithSetButton({days_}, &set_days_));
  form->addRow(Caption("スクリプトの説明"), description_);
  set_start_->setObjectName("set_start_condition");
  set_days_->setObjectName("set_days");
  set_start_->setVisible(properties.schedule_button_visible());
  const std::optional<std::string> command = properties.CommandText(start_character);
  if (command) command_->setText(ToQt(*command));
  ShowRow(form, command_, command.has_value());
  ShowRow(form, option_, properties.options_visible());
  connect(set_start_, &QPushButton::clicked, this, [this] { EditStartCondition(); });
  connect(set_days_, &QPushButton::clicked, this, [this] { EditDays(); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(OkCancelButtons(this, [this] { Ok(); }));
  // Comes last, when the labels it fills and hides exist.
  ShowSchedule();
}

void ScriptPropertiesDialog::BuildOptionList() {
  option_ = new QComboBox;
  option_->setObjectName("option_list");
  option_->setMinimumWidth(180);
  // findText() gives -1 for a text that is no item, and setCurrentIndex(-1) shows no choice.
  for (const std::string& item : properties_.option_items()) option_->addItem(ToQt(item));
  // A row option that is no item (such as "選択してください") shows as nothing chosen, and
  // "OK" then keeps it.
  option_->setCurrentIndex(option_->findText(ToQt(properties_.option_text)));
}

void ScriptPropertiesDialog::EditStartCondition() {
  const ScriptEntry& shown = properties_.shown;
  std::optional<web::Schedule> chosen = StartConditionDialog::Edit(
      {shown.start_condition, shown.time}, properties_.declared_kind(), this);
  // Without an answer both values stay; with one they change together, since the time belongs to
  // the condition.
  if (!chosen) return;
  properties_.shown.start_condition = chosen->start_condition;
  properties_.shown.time = chosen->time;
  ShowSchedule();
}

void ScriptPropertiesDialog::EditDays() {
  std::optional<std::string> days = WeekdayDialog::Edit(properties_.shown.days, ui_, this);
  if (!days) return;
  properties_.shown.days = *days;
  ShowSchedule();
}

void ScriptPropertiesDialog::OpenDescriptionLink() {
  if (std::optional<std::string> link = properties_.DescriptionLink()) open_link(ToQt(*link));
}

bool ScriptPropertiesDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == description_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    OpenDescriptionLink();
    // The double click ends here; passed on, it would select the word under the mouse.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void ScriptPropertiesDialog::Ok() {
  // Index -1 becomes an empty text, the case BuildOptionList() speaks of. It is stored before
  // accept(), because the caller reads it as soon as the dialog has closed.
  properties_.option_text =
      option_->currentIndex() < 0 ? std::string() : FromQt(option_->currentText());
  accept();
}

void ScriptPropertiesDialog::ShowSchedule() {
  start_condition_->setText(ToQt(properties_.shown.start_condition));
  time_->setText(ToQt(properties_.shown.time));
  // Without a time the framed label would stand as an empty box beside the condition.
  time_->setVisible(!properties_.shown.time.empty());
  days_->setText(ToQt(properties_.shown.days));
}

}  // namespace tovi::gui
