#pragma once
// "曜日設定": the days a registered script or a favorite is started on. The rules (ticking a
// day chooses "曜日を指定", "毎日" clears the days, "OK" needs a day) are the core's
// (web::DaysDialog); this window only shows them.

#include <QCheckBox>
#include <QDialog>
#include <QRadioButton>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui.h"
#include "web/schedule_texts.h"

namespace tovi::gui {

class WeekdayDialog : public QDialog {
 public:
  // `ui` shows the refusal when "OK" is pressed without a day.
  WeekdayDialog(std::string_view days, Ui& ui, QWidget* parent = nullptr);

  // Opens the dialog modally; the new days text, or nullopt when it was cancelled.
  static std::optional<std::string> Edit(std::string_view days, Ui& ui, QWidget* parent);

  // The days text "OK" gave; empty until then.
  const std::string& days() const { return days_; }

  QRadioButton* every_day_button() { return every_day_; }
  QRadioButton* chosen_days_button() { return chosen_days_; }
  QCheckBox* day_box(int day) { return boxes_[day]; }

 private:
  void ShowLogic();
  void Ok();

  Ui& ui_;
  web::DaysDialog logic_;
  std::string days_;
  QRadioButton* every_day_ = nullptr;
  QRadioButton* chosen_days_ = nullptr;
  std::array<QCheckBox*, 7> boxes_{};
};

}  // namespace tovi::gui
