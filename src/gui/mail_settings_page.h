#pragma once
// Page "メールの設定": the phone's carrier and sizes, the built-in filter steps, the repeated-
// string list, the detail information, address numbering and forced deletion.

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>

#include "app/tovi.h"
#include "assembly/relay_assembly.h"
#include "gui/empty_page.h"
#include "gui/setting_binder.h"

namespace tovi::gui {

class MailSettingsPage : public FramePage {
 public:
  MailSettingsPage(Tovi& tovi, RelayAssembly& relay, QWidget* parent = nullptr);

  void Refresh() { binder_.Refresh(); }

  SettingBinder& binder() { return binder_; }
  QListWidget* repeated_list() { return repeated_list_; }
  QLineEdit* repeated_field() { return repeated_field_; }

  // The two dialogs of the page (the buttons "設定" open them).
  void OpenForcedDeletionDialog();
  void OpenNumberingDialog();

 private:
  QWidget* BuildPhone();
  QWidget* BuildFilters();
  QWidget* BuildRepeatedStrings();
  QWidget* BuildDetail();
  QWidget* BuildAddresses();
  void ShowRepeatedStrings();

  Tovi& tovi_;
  RelayAssembly& relay_;
  SettingBinder binder_;
  QGroupBox* jphone_group_ = nullptr;
  QListWidget* repeated_list_ = nullptr;
  QLineEdit* repeated_field_ = nullptr;
};

}  // namespace tovi::gui
