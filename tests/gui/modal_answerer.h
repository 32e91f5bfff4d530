#pragma once
// Answers the modal boxes a test provokes, as a person at the window would: each box that
// opens is handed to the next answer given with Then (a box nobody expected is recorded and
// dismissed). The texts of message boxes are kept for the test to read. A progress window is
// no question: it is left to close by itself.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

namespace tovi::testing {

class ModalAnswerer {
 public:
  using Answer = std::function<void(QWidget*)>;

  ModalAnswerer() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
  }

  void Then(Answer answer) { answers_.push_back(std::move(answer)); }
  // Clicks the button of a message box (or dialog) whose text is `caption`.
  static Answer Click(QString caption) {
    return [caption](QWidget* modal) {
      for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
        if (button->text() == caption) {
          button->click();
          return;
        }
      }
      ADD_FAILURE() << "no button " << caption.toStdString();
      Dismiss(modal);
    };
  }
  static void Dismiss(QWidget* modal) {
    if (auto* dialog = dynamic_cast<QDialog*>(modal)) dialog->reject();
  }

  // Title and text of every message box seen, in order.
  std::vector<QString> titles;
  std::vector<QString> texts;
  int unexpected = 0;
  bool all_answered() const { return answers_.empty(); }

 private:
  void Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || dynamic_cast<QProgressDialog*>(modal)) return;
    for (const auto& seen : seen_) {
      if (seen == modal) return;
    }
    seen_.emplace_back(modal);
    if (auto* box = dynamic_cast<QMessageBox*>(modal)) {
      titles.push_back(box->windowTitle());
      texts.push_back(box->text());
    }
    Answer answer = Dismiss;
    if (answers_.empty()) {
      ++unexpected;
    } else {
      answer = answers_.front();
      answers_.pop_front();
    }
    // From a timer of its own, so that a box the answer opens is seen by this one.
    QTimer::singleShot(0, modal, [answer, modal] { answer(modal); });
  }

  QTimer timer_;
  std::deque<Answer> answers_;
  std::vector<QPointer<QWidget>> seen_;
};

}  // namespace tovi::testing
