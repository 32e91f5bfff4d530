#pragma once
// The core's questions and notices as the window's modal boxes, with the captions and buttons
// the core names; the progress window as a QProgressDialog without a cancel button.

#include <QPointer>
#include <QProgressDialog>
#include <QWidget>
#include <memory>

#include "platform/ui.h"

namespace tovi::gui {

class QtUi : public Ui {
 public:
  // The boxes are centred on `parent` once it is set (the main window is built after the core).
  void set_parent(QWidget* parent) { parent_ = parent; }

  void ShowError(std::string_view text) override;
  void ShowMessage(std::string_view text) override;
  Choice Ask(const Question& question) override;
  std::string InputBox(std::string_view caption, std::string_view prompt,
                       std::string_view default_text) override;
  void ShowProgress(std::string_view text, int position, int maximum) override;
  void CloseProgress() override;

 private:
  QPointer<QWidget> parent_;
  std::unique_ptr<QProgressDialog> progress_;
};

// The caption of every box that names none: the program's title.
inline constexpr const char* kApplicationTitle = "Tovi";

}  // namespace tovi::gui
