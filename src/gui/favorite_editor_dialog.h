#pragma once
// "お気に入りの編集": one favorite's name, address, start condition with its time, and days.
// The two "設定" buttons open the schedule dialogs the registered scripts use; "OK" writes
// the five values back into the live list.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui.h"
#include "web/favorites.h"

namespace tovi::gui {

class FavoriteEditorDialog : public QDialog {
 public:
  FavoriteEditorDialog(web::FavoriteEditor& editor, Ui& ui, QWidget* parent = nullptr);

  // The first and the second "設定".
  void EditStartCondition();
  void EditDays();
  // "OK": the fields and the chosen schedule into the row.
  void Ok();

  QLineEdit* name_field() { return name_; }
  QLineEdit* url_field() { return url_; }
  QLabel* start_condition_label() { return start_condition_; }
  QLabel* days_label() { return days_; }

 private:
  void ShowSchedule();

  web::FavoriteEditor& editor_;
  Ui& ui_;
  QLineEdit* name_ = nullptr;
  QLineEdit* url_ = nullptr;
  QLabel* start_condition_ = nullptr;
  QLabel* time_ = nullptr;
  QLabel* days_ = nullptr;
};

}  // namespace tovi::gui
