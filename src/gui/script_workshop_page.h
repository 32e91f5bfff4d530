#pragma once
// Page "スクリプト工房": the sample text, the script editor with its debug inputs, the result
// and debug output of the last run, and the phone preview of a text after the built-in filter.
// F2-F5 show its sub-pages; F9 and F10 run the editor's script through the core's workshop run,
// whose messages, marks and result the page shows. Pane texts, debug inputs, font size and pane
// sizes are the live settings.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/tovi.h"
#include "assembly/relay_assembly.h"
#include "commands/relay_scripts.h"
#include "gui/empty_page.h"
#include "gui/script_editor.h"
#include "gui/setting_binder.h"
#include "gui/workshop_aids.h"
#include "settings/settings_store.h"
#include "workshop/phone_preview.h"

namespace tovi::gui {

class ScriptWorkshopPage : public FramePage {
 public:
  enum SubPage { kSource, kScript, kResult, kFiltered };
  static constexpr int kSubPageCount = 4;

  ScriptWorkshopPage(Tovi& tovi, RelayAssembly& relay);

  bool HandleKey(int key) override;
  QWidget* WheelTarget() override { return editor_; }

  // After the settings were loaded or reset: every pane, input and size shows them again.
  void Refresh();
  // Writes the pane sizes into the settings (the texts and inputs are written as they change).
  void StoreLayout();

  void ShowSubPage(SubPage page);
  SubPage sub_page() const { return static_cast<SubPage>(sub_pages_->currentIndex()); }
  // "実行/F9" (false) and "ウェブを読込まずに実行/F10" (true).
  void Run(bool without_web);
  // "KPXの結果に内蔵ﾌｨﾙﾀ実行" (the result pane) and "原文に内蔵フィルターを実行" (the
  // source pane): the text through the built-in filter into the filtered pane.
  void FilterResult();
  void FilterSource();
  // "保存": the save check, the title run, then the save dialog in the "Script" folder.
  void Save();
  // Writes the editor's lines to `file`; false (with a box) when it could not be written.
  bool SaveTo(const std::filesystem::path& file);
  // "KPXの読み込み": the registered scripts to choose from; the chosen one fills the editor.
  void ChooseScriptToLoad();
  // "KPXをアップロード": the upload dialog on the editor's lines, as "保存" would write them.
  void Upload();
  bool LoadScript(const std::string& name);
  // The debug panel over the whole page (true) or back beside the editor.
  void WidenDebugPanel(bool widen);
  bool debug_panel_widened() const { return widened_; }
  // "デバッグ用設定ウインドウの幅を戻す".
  void ResetDebugPanelWidth();

  ScriptEditor* editor() { return editor_; }
  QPlainTextEdit* source_pane() { return source_; }
  QPlainTextEdit* result_pane() { return result_; }
  QPlainTextEdit* debug_pane() { return debug_; }
  QPlainTextEdit* filtered_pane() { return filtered_; }
  QLabel* filtered_length() { return filtered_length_; }
  QLabel* piece_count() { return piece_count_; }
  QLineEdit* sender_address_field() { return sender_address_; }
  QLineEdit* sender_name_field() { return sender_name_; }
  QLineEdit* subject_field() { return subject_; }
  QPlainTextEdit* url_field() { return url_; }
  QPlainTextEdit* title_field() { return title_; }
  QLineEdit* menu_field() { return menu_; }
  QComboBox* option_box() { return option_; }
  QSpinBox* font_size_box() { return font_size_; }
  QPushButton* widen_button() { return widen_; }
  QPushButton* sub_page_button(SubPage page) { return sub_page_buttons_[page]; }
  WorkshopAids& aids() { return *aids_; }
  QSplitter* script_splitter() { return script_splitter_; }
  QSplitter* result_splitter() { return result_splitter_; }
  // The editor's script menu and the filtered pane's context menu; other parts of the page
  // add their entries to them.
  QMenu* script_menu() { return script_menu_; }
  QMenu* filtered_menu() { return filtered_menu_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* BuildButtonRow();
  QWidget* BuildRunRow();
  QWidget* BuildSourcePage();
  QWidget* BuildScriptPage();
  QWidget* BuildDebugPanel();
  QWidget* BuildMailGroup();
  QWidget* BuildWebGroup();
  QWidget* BuildMenuGroup();
  QWidget* BuildPanelTools();
  QWidget* BuildResultPage();
  QWidget* BuildFilteredPage();
  QWidget* BuildWrapRow();
  void BuildScriptMenu();
  void BuildFilteredMenu();
  // A debug input whose every change is the live setting `key`.
  QLineEdit* DebugInput(const char* key, const char* name, const char* hint);
  QPlainTextEdit* DebugLines(const char* key, const char* name);
  // A row of the mail group: the input and its clear button "消".
  QWidget* WithClearButton(QLineEdit* field);
  // A pane whose text is one of the editor files of the settings.
  void BindPane(QPlainTextEdit* pane, EditorFile file);
  // Shows the settings again in the controls the binder does not own.
  void ShowStoredValues();
  // Sizes from the settings, once the splitter has a size of its own.
  void ApplyPanelWidth();
  void ApplyResultHeight();
  void ShowOptionItems(const std::vector<std::string>& items);
  void ApplyFontSize(int size);
  void ApplyPreviewWrap();
  void ShowPreview(const PhonePreview& preview);
  void ShowPreviewOf(const QPlainTextEdit* pane);
  void TakeDebugInputs();
  void ShowDebugOutput();
  void ShowRunOutcome(const WorkshopRunOutcome& outcome);
  int DefaultDebugPanelWidth() const;

  Tovi& tovi_;
  RelayAssembly& relay_;
  SettingBinder binder_;
  // What ShowStoredValues runs: one for each control it owns.
  std::vector<std::function<void()>> refreshers_;
  bool refreshing_ = false;
  QStackedWidget* sub_pages_ = nullptr;
  std::array<QPushButton*, kSubPageCount> sub_page_buttons_{};
  QPlainTextEdit* source_ = nullptr;
  QLabel* source_length_ = nullptr;
  ScriptEditor* editor_ = nullptr;
  QWidget* debug_panel_ = nullptr;
  QSplitter* script_splitter_ = nullptr;
  QPlainTextEdit* result_ = nullptr;
  QPlainTextEdit* debug_ = nullptr;
  QSplitter* result_splitter_ = nullptr;
  QPlainTextEdit* filtered_ = nullptr;
  QLabel* filtered_length_ = nullptr;
  QLabel* piece_count_ = nullptr;
  QLineEdit* sender_address_ = nullptr;
  QLineEdit* sender_name_ = nullptr;
  QLineEdit* subject_ = nullptr;
  QPlainTextEdit* url_ = nullptr;
  QPlainTextEdit* title_ = nullptr;
  QLineEdit* menu_ = nullptr;
  QComboBox* option_ = nullptr;
  QSpinBox* font_size_ = nullptr;
  QPushButton* widen_ = nullptr;
  QMenu* script_menu_ = nullptr;
  QMenu* filtered_menu_ = nullptr;
  // Sizes from the settings wait for the splitters' first real size.
  int pending_panel_width_ = 0;
  int pending_result_height_ = 0;
  int panel_width_ = 0;  // the width to go back to from the widened panel
  bool widened_ = false;
  WorkshopAids* aids_ = nullptr;
};

}  // namespace tovi::gui
