/*
 * Edits one favorite through a web::FavoriteEditor, which holds the working values. The name and
 * address stay in their fields until Ok copies them over, while a schedule chosen in a sub-dialog
 * goes into the editor at once and ShowSchedule redraws the labels from there. Ok then has the
 * editor commit everything and closes the dialog.
 */
#include "gui/favorite_editor_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/form_rows.h"
#include "gui/qt_text.h"
#include "gui/start_condition_dialog.h"
#include "gui/weekday_dialog.h"

namespace tovi::gui {

FavoriteEditorDialog::FavoriteEditorDialog(web::FavoriteEditor& editor, Ui& ui, QWidget* parent)
    : QDialog(parent), editor_(editor), ui_(ui) {
  setWindowTitle(Caption("お気に入りの編集"));
  name_ = new QLineEdit(ToQt(editor.values().name));
  name_->setObjectName("name");
  url_ = new QLineEdit(ToQt(editor.values().address));
  url_->setObjectName("url");
  url_->setMinimumWidth(340);
  start_condition_ = FramedValue();
  start_condition_->setObjectName("start_condition");
  time_ = new QLabel;
  time_->setObjectName("time");
  days_ = FramedValue();
  days_->setObjectName("days");
  // WithSetButton fills both pointers while the rows are built, so they can be named and connected
  // only after that.
  QPushButton* set_start = nullptr;
  QPushButton* set_days = nullptr;
  auto* form = new QFormLayout;
  form->addRow(Caption("名前"), name_);
  form->addRow(Caption("URL"), url_);
  form->addRow(Caption("起動条件"), WithSetButton({start_condition_, time_}, &set_start));
  form->addRow(Caption("実行する曜日の指定"), WithSetButton({days_}, &set_days));
  set_start->setObjectName("set_start_condition");
  set_days->setObjectName("set_days");
  connect(set_start, &QPushButton::clicked, this, [this] { EditStartCondition(); });
  connect(set_days, &QPushButton::clicked, this, [this] { EditDays(); });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(OkCancelButtons(
      this, [this] { Ok(); }, "ｷｬﾝｾﾙ", false));
  ShowSchedule();
}

void FavoriteEditorDialog::EditStartCondition() {
  const web::Favorite& values = editor_.values();
  // Opens with the current condition and time. An empty result means the user chose nothing, and
  // both the values and the labels then stay as they are.
  std::optional<web::Schedule> chosen = StartConditionDialog::Edit(
      {values.start_condition, values.time}, web::StartConditionDialog::kAllChoices, this);
  if (!chosen) return;
  editor_.ApplyStartCondition(*chosen);
  ShowSchedule();
}

void FavoriteEditorDialog::EditDays() {
  std::optional<std::string> days = WeekdayDialog::Edit(editor_.values().days, ui_, this);
  if (!days) return;
  editor_.ApplyDays(*days);
  ShowSchedule();
}

void FavoriteEditorDialog::Ok() {
  // Both fields must be copied before editor_.Ok(), which would otherwise commit the old name and
  // address.
  editor_.values().name = FromQt(name_->text());
  editor_.values().address = FromQt(url_->text());
  editor_.Ok();
  accept();
}

void FavoriteEditorDialog::ShowSchedule() {
  start_condition_->setText(ToQt(editor_.values().start_condition));
  // Without a time the label is left blank, and TimeCaption() is not asked for a text.
  time_->setText(editor_.values().time.empty() ? QString() : ToQt(editor_.TimeCaption()));
  days_->setText(ToQt(editor_.values().days));
}

}  // namespace tovi::gui
