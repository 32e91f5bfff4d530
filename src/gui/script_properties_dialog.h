#pragma once
// "スクリプトのプロパティ": one registered script's start condition with its time, the command
// that calls it, its option, its days and its description. The two "設定" buttons open the
// schedule dialogs; "OK" leaves the answer in the core's ScriptProperties, which the caller
// writes into the live list.

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <string_view>

#include "commands/script_dialogs.h"
#include "platform/ui.h"

namespace tovi::gui {

class ScriptPropertiesDialog : public QDialog {
 public:
  // `start_character`: the command start character setting, shown before "@ " and the command.
  ScriptPropertiesDialog(ScriptProperties& properties, std::string_view start_character, Ui& ui,
                         QWidget* parent = nullptr);

  // The "設定" beside the start condition and the one beside the days.
  void EditStartCondition();
  void EditDays();
  // A double click on the description: its first web address, if it names one.
  void OpenDescriptionLink();
  // Opens an address in the browser (a test may watch instead).
  std::function<void(const QString&)> open_link;

  QLabel* start_condition_label() { return start_condition_; }
  QLabel* time_label() { return time_; }
  QPushButton* start_condition_button() { return set_start_; }
  QLabel* command_label() { return command_; }
  QComboBox* option_list() { return option_; }
  QLabel* days_label() { return days_; }
  QPushButton* days_button() { return set_days_; }
  QPlainTextEdit* description() { return description_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildOptionList();
  void Ok();
  void ShowSchedule();

  ScriptProperties& properties_;
  Ui& ui_;
  QLabel* start_condition_ = nullptr;
  QLabel* time_ = nullptr;
  QPushButton* set_start_ = nullptr;
  QLabel* command_ = nullptr;
  QComboBox* option_ = nullptr;
  QLabel* days_ = nullptr;
  QPushButton* set_days_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
};

}  // namespace tovi::gui
