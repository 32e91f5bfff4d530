/*
 * Lets the user edit one rule through three radio buttons and two text inputs. The constructor
 * fills them from the given rule, and rule() builds a fresh rule from what they show at that
 * moment. OK passes that fresh rule to the callback and closes the dialog if the callback returns
 * true; cancel closes it without calling back.
 */
#include "gui/forced_deletion_rule_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/qt_text.h"

namespace tovi::gui {
namespace {

// The order must match FieldText: 0 is the address, 1 the subject, 2 the sender.
constexpr const char* kFieldCaptions[] = {"メールアドレスに指定された文字を含む場合",
                                          "件名に指定された文字を含む場合",
                                          "差出人に指定された文字を含むもの"};

// Used in both directions: to tick the button that matches a stored field, and to turn the ticked
// button back into that text.
std::string_view FieldText(int index) {
  switch (index) {
    case 1:
      return JudgingFieldSubject();
    case 2:
      return JudgingFieldSender();
    default:
      return JudgingFieldAddress();
  }
}

}  // namespace

ForcedDeletionRuleDialog::ForcedDeletionRuleDialog(
    const ForcedDeletionRule& rule, std::function<bool(const ForcedDeletionRule&)> accept,
    QWidget* parent)
    : QDialog(parent), accept_(std::move(accept)) {
  setWindowTitle(Caption("強制削除するメールのプロパティ"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(Caption("判定方法"));
  auto* choices = new QVBoxLayout(group);
  for (int i = 0; i < 3; ++i) {
    fields_[i] = new QRadioButton(Caption(kFieldCaptions[i]));
    fields_[i]->setObjectName(QString("judging_field_%1").arg(i));
    fields_[i]->setChecked(rule.field == FieldText(i));
    choices->addWidget(fields_[i]);
  }
  // A new rule (or one with an unknown field) judges the address.
  if (!fields_[1]->isChecked() && !fields_[2]->isChecked()) fields_[0]->setChecked(true);
  layout->addWidget(group);
  auto* form = new QFormLayout;
  condition_ = new QLineEdit(ToQt(rule.condition));
  memo_ = new QLineEdit(ToQt(rule.memo));
  condition_->setObjectName("condition");
  memo_->setObjectName("memo");
  condition_->setMinimumWidth(280);
  form->addRow(Caption("判定に使用される文字"), condition_);
  form->addRow(Caption("メモ"), memo_);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(Caption("キャンセル"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // The `this->` is needed because the constructor's parameter `rule` hides the method of the
    // same name.
    if (accept_(this->rule())) this->accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

ForcedDeletionRule ForcedDeletionRuleDialog::rule() const {
  ForcedDeletionRule rule;
  for (int i = 0; i < 3; ++i) {
    // The buttons share one parent, so Qt keeps them exclusive and one field is taken.
    if (fields_[i]->isChecked()) rule.field = std::string(FieldText(i));
  }
  rule.condition = FromQt(condition_->text());
  rule.memo = FromQt(memo_->text());
  return rule;
}

}  // namespace tovi::gui
