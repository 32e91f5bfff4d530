#pragma once
// Page "スクリプト工房": the sample text, the script editor with its debug inputs, and the
// result and debug output of the last run. F2-F4 show its sub-pages; F9 and F10 run the editor's
// script through the core's workshop run, whose messages, marks and result the page shows.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <array>

#include "app/tovi.h"
#include "assembly/relay_assembly.h"
#include "gui/empty_page.h"
#include "gui/script_editor.h"
#include "gui/setting_binder.h"

namespace tovi::gui {

class ScriptWorkshopPage : public FramePage {
 public:
  enum SubPage { kSource, kScript, kResult };

  ScriptWorkshopPage(Tovi& tovi, RelayAssembly& relay);

  bool HandleKey(int key) override;
  QWidget* WheelTarget() override { return editor_; }

  void ShowSubPage(SubPage page);
  SubPage sub_page() const { return static_cast<SubPage>(sub_pages_->currentIndex()); }
  // "実行/F9" (false) and "ウェブを読込まずに実行/F10" (true).
  void Run(bool without_web);

  ScriptEditor* editor() { return editor_; }
  QPlainTextEdit* source_pane() { return source_; }
  QPlainTextEdit* result_pane() { return result_; }
  QPlainTextEdit* debug_pane() { return debug_; }
  QLineEdit* sender_address_field() { return sender_address_; }
  QLineEdit* sender_name_field() { return sender_name_; }
  QLineEdit* subject_field() { return subject_; }
  QLineEdit* url_field() { return url_; }
  QLineEdit* title_field() { return title_; }
  QLineEdit* menu_field() { return menu_; }
  QPushButton* sub_page_button(SubPage page) { return sub_page_buttons_[page]; }

 private:
  QWidget* BuildSourcePage();
  QWidget* BuildScriptPage();
  QWidget* BuildDebugPanel();
  QWidget* BuildResultPage();
  QWidget* BuildButtonRow();
  QLineEdit* DebugInput(const char* name, const char* hint);
  void TakeDebugInputs();
  void ShowDebugOutput();

  Tovi& tovi_;
  RelayAssembly& relay_;
  SettingBinder binder_;
  QStackedWidget* sub_pages_ = nullptr;
  std::array<QPushButton*, 3> sub_page_buttons_{};
  QPlainTextEdit* source_ = nullptr;
  QLabel* source_length_ = nullptr;
  ScriptEditor* editor_ = nullptr;
  QPlainTextEdit* result_ = nullptr;
  QPlainTextEdit* debug_ = nullptr;
  QLineEdit* sender_address_ = nullptr;
  QLineEdit* sender_name_ = nullptr;
  QLineEdit* subject_ = nullptr;
  QLineEdit* url_ = nullptr;
  QLineEdit* title_ = nullptr;
  QLineEdit* menu_ = nullptr;
};

}  // namespace tovi::gui
