#pragma once
// "起動条件の設定": how a registered script or a favorite is started — by the phone only, at a
// fixed interval, or at a time of day. The choices shown and the texts "OK" gives back are the
// core's (web::StartConditionDialog); this window only shows and edits them.

#include <QComboBox>
#include <QDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <array>
#include <optional>

#include "web/schedule_texts.h"

namespace tovi::gui {

class StartConditionDialog : public QDialog {
 public:
  // `declared_kind`: what the script declared (0-3); favorites pass
  // web::StartConditionDialog::kAllChoices.
  StartConditionDialog(const web::Schedule& current, int declared_kind, QWidget* parent = nullptr);

  // Opens the dialog modally; nullopt when it was cancelled.
  static std::optional<web::Schedule> Edit(const web::Schedule& current, int declared_kind,
                                           QWidget* parent);

  // The start condition and time the shown values stand for ("OK"'s answer).
  web::Schedule schedule() const;

  QRadioButton* choice_button(web::StartConditionDialog::Choice choice) { return choices_[choice]; }
  QComboBox* interval_list() { return interval_; }
  QSpinBox* hour_field() { return hour_; }
  QSpinBox* minute_field() { return minute_; }

 private:
  void AddChoices(const web::StartConditionDialog& logic);
  QWidget* IntervalRow(const web::StartConditionDialog& logic);
  QWidget* ClockRow(const web::StartConditionDialog& logic);

  int declared_kind_ = 0;
  std::array<QRadioButton*, 3> choices_{};
  QComboBox* interval_ = nullptr;
  QSpinBox* hour_ = nullptr;
  QSpinBox* minute_ = nullptr;
};

}  // namespace tovi::gui
