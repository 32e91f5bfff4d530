#pragma once
// Page "基本設定": the receive and send servers, the phone and Tovi's own address, the sender
// identities 1-5, the relay's timing, start-up and tray options, the script distribution
// server, and the debug-mode controls.

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>
#include <vector>

#include "app/tovi.h"
#include "assembly/relay_assembly.h"
#include "gui/empty_page.h"
#include "gui/setting_binder.h"

namespace tovi::gui {

class BasicSettingsPage : public FramePage {
 public:
  BasicSettingsPage(Tovi& tovi, RelayAssembly& relay, QWidget* parent = nullptr);

  // Shows the settings again (after the load, or when the core changed them).
  void Refresh() { binder_.Refresh(); }
  // Debug mode shows "メールを送信しない", "1回だけの実行", "初期値を設定" and "設定ｸﾘｱ".
  void ShowDebugControls();

  // Called after "設定ｸﾘｱ" changed every setting, so the other pages show them too.
  std::function<void()> on_settings_reset;
  // Called before the send test: it shows the monitor page.
  std::function<void()> on_show_monitor;

  SettingBinder& binder() { return binder_; }
  QPushButton* send_test_button() { return send_test_; }

 private:
  QWidget* BuildReceive();
  QWidget* BuildSend();
  QWidget* BuildPopBeforeSmtp();
  QWidget* BuildPhone();
  QWidget* BuildIdentities();
  QWidget* BuildOperation();
  QWidget* BuildDistribution();
  QWidget* BuildDebug();

  Tovi& tovi_;
  RelayAssembly& relay_;
  SettingBinder binder_;
  QPushButton* send_test_ = nullptr;
  QWidget* pop_before_smtp_ = nullptr;
  QLabel* command_hint_ = nullptr;
  QWidget* identity_buttons_ = nullptr;
  QButtonGroup* identity_group_ = nullptr;
  QStackedWidget* identities_ = nullptr;
  std::vector<QWidget*> debug_controls_;
};

}  // namespace tovi::gui
