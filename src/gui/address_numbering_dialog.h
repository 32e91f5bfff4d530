#pragma once
// "メールに送信番号を付ける時の設定": the domain and the rules that make a numbered sender
// address, with a read-only example that follows them. "キャンセル" puts the values back; on
// closing, the core decides whether the numbering option stays on.

#include <QDialog>
#include <QPlainTextEdit>
#include <string>
#include <vector>

#include "gui/setting_binder.h"
#include "platform/ui.h"
#include "settings/settings_store.h"

namespace tovi::gui {

class AddressNumberingDialog : public QDialog {
 public:
  AddressNumberingDialog(SettingsStore& settings, Ui& ui, QWidget* parent = nullptr);

  void done(int result) override;

  SettingBinder& binder() { return binder_; }
  QPlainTextEdit* example() { return example_; }

 private:
  SettingsStore& settings_;
  Ui& ui_;
  SettingBinder binder_;
  QPlainTextEdit* example_;
  // The values as they were when the dialog opened, for "キャンセル".
  std::string saved_domain_;
  std::vector<std::pair<const char*, bool>> saved_flags_;
  int saved_limit_ = 0;
};

}  // namespace tovi::gui
