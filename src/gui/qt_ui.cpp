/*
 * Shows the core's errors, messages, questions and progress as modal Qt dialogs. Text is converted
 * from Shift_JIS on the way in, and answers go back as a Choice or a Shift_JIS string. One table
 * maps choices to Qt buttons in both directions. The boxes live for a single call, whereas the
 * progress window stays between calls until CloseProgress.
 */
#include "gui/qt_ui.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "gui/qt_text.h"
#include "text/sjis_literal.h"

namespace tovi::gui {
namespace {

constexpr std::pair<Choice, QMessageBox::StandardButton> kButtons[] = {
    {Choice::kOk, QMessageBox::Ok},         {Choice::kCancel, QMessageBox::Cancel},
    {Choice::kYes, QMessageBox::Yes},       {Choice::kNo, QMessageBox::No},
    {Choice::kAbort, QMessageBox::Abort},   {Choice::kRetry, QMessageBox::Retry},
    {Choice::kIgnore, QMessageBox::Ignore},
};

QMessageBox::StandardButton ButtonOf(Choice choice) {
  for (auto [c, button] : kButtons) {
    if (c == choice) return button;
  }
  return QMessageBox::Ok;
}

// A value missing from the table counts as kCancel, so an unexpected end of a box does not read as
// consent.
Choice ChoiceOf(int button) {
  for (auto [choice, b] : kButtons) {
    if (b == button) return choice;
  }
  return Choice::kCancel;
}

// Qt's own button texts are English unless a translation is loaded; these are the texts the
// program's boxes show.
QString ButtonText(Choice choice) {
  switch (choice) {
    case Choice::kOk:
      return QStringLiteral("OK");
    case Choice::kCancel:
      return Caption("キャンセル");
    case Choice::kYes:
      return Caption("はい");
    case Choice::kNo:
      return Caption("いいえ");
    case Choice::kAbort:
      return Caption("中止");
    case Choice::kRetry:
      return Caption("再試行");
    case Choice::kIgnore:
      return Caption("無視");
  }
  return {};
}

QString TitleOf(std::string_view sjis_title) {
  return sjis_title.empty() ? QString::fromLatin1(kApplicationTitle) : ToQt(sjis_title);
}

void ShowBox(QWidget* parent, QMessageBox::Icon icon, std::string_view text) {
  QMessageBox box(icon, QString::fromLatin1(kApplicationTitle), MessageText(text), QMessageBox::Ok,
                  parent);
  box.exec();
}

}  // namespace

void QtUi::ShowError(std::string_view text) { ShowBox(parent_, QMessageBox::Critical, text); }

void QtUi::ShowMessage(std::string_view text) { ShowBox(parent_, QMessageBox::Information, text); }

Choice QtUi::Ask(const Question& question) {
  // The title is Shift_JIS, so the literal is converted before they are compared.
  const bool warning = question.title == Sjis("警告");
  QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Question, TitleOf(question.title),
                  MessageText(question.text), QMessageBox::NoButton, parent_);
  for (Choice choice : question.choices) {
    // Changing the text leaves the standard button's value alone, so exec still returns what
    // ChoiceOf looks up.
    box.addButton(ButtonOf(choice))->setText(ButtonText(choice));
  }
  if (!question.choices.empty()) box.setDefaultButton(ButtonOf(question.choices.front()));
  return ChoiceOf(box.exec());
}

std::string QtUi::InputBox(std::string_view caption, std::string_view prompt,
                           std::string_view default_text) {
  bool ok = false;
  QString text = QInputDialog::getText(parent_, TitleOf(caption), MessageText(prompt),
                                       QLineEdit::Normal, ToQt(default_text), &ok);
  // A cancelled box gives the default text, so the caller cannot tell it from an unchanged answer.
  return ok ? FromQt(text) : std::string(default_text);
}

void QtUi::ShowProgress(std::string_view text, int position, int maximum) {
  if (!progress_) {
    progress_ = std::make_unique<QProgressDialog>(parent_);
    progress_->setWindowTitle(QString::fromLatin1(kApplicationTitle));
    progress_->setCancelButton(nullptr);
    progress_->setMinimumDuration(0);
    // Without these two the dialog would hide or reset itself on reaching the maximum, before
    // CloseProgress.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setWindowModality(Qt::ApplicationModal);
  }
  progress_->setLabelText(MessageText(text));
  // The maximum goes first, as a position above the old one would not be taken. On a modal dialog
  // setValue also processes events, so other callbacks can run inside this call.
  progress_->setMaximum(maximum);
  progress_->setValue(position);
  progress_->show();
}

void QtUi::CloseProgress() { progress_.reset(); }

}  // namespace tovi::gui
