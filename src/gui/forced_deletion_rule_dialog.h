#pragma once
// "強制削除するメールのプロパティ": one forced-deletion rule, its judging field, condition and
// memo. "OK" hands the rule to the core, which may refuse it (the editor then stays open).

#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <array>
#include <functional>

#include "text/forced_deletion.h"

namespace tovi::gui {

class ForcedDeletionRuleDialog : public QDialog {
 public:
  // `accept`: true when the core took the rule.
  ForcedDeletionRuleDialog(const ForcedDeletionRule& rule,
                           std::function<bool(const ForcedDeletionRule&)> accept,
                           QWidget* parent = nullptr);

  ForcedDeletionRule rule() const;
  QLineEdit* condition_field() { return condition_; }
  QLineEdit* memo_field() { return memo_; }
  QRadioButton* field_choice(int index) { return fields_[index]; }

 private:
  std::function<bool(const ForcedDeletionRule&)> accept_;
  std::array<QRadioButton*, 3> fields_{};
  QLineEdit* condition_;
  QLineEdit* memo_;
};

}  // namespace tovi::gui
