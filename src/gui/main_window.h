#pragma once
// The main window: the side buttons that switch the six pages, the start and stop buttons, the
// keyboard, debug mode, window placement and the tray. Every decision is the core's: the
// window shows its state and calls it.

#include <QMainWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <array>
#include <memory>

#include "app/tovi.h"
#include "assembly/relay_assembly.h"
#include "gui/empty_page.h"

namespace tovi::gui {

class BasicSettingsPage;
class MailSettingsPage;
class MonitorPage;
class ScriptWorkshopPage;
class ScriptRegistrationPage;
class WebPage;
class TrayIcon;

enum class Page { kBasic, kMail, kMonitor, kWorkshop, kRegistration, kWeb };
inline constexpr int kPageCount = 6;

class MainWindow : public QMainWindow {
 public:
  MainWindow(Tovi& tovi, RelayAssembly& relay);
  ~MainWindow() override;

  // After the first show loaded the settings: the pages show them, the stored placement and
  // the monitor's layout are applied.
  void ShowSettings();
  // The window as the stored placement says (normal, maximised or minimised).
  void ShowPlaced();
  // Writes geometry, window state and the monitor's layout into the settings (saved at
  // shutdown whatever the remember option says).
  void StoreWindowSettings();

  void ShowPage(Page page);
  Page current_page() const;
  void EnterDebugMode();
  bool debug_mode() const { return debug_mode_; }
  // Start button caption, counters and tray animation as the core's state is now.
  void ShowRelayState();
  // The auto-start's first tick: into the tray (or minimised where there is none).
  void HideForAutoStart();

  QPushButton* start_button() { return start_; }
  QPushButton* stop_button() { return stop_; }
  QPushButton* page_button(Page page) { return page_buttons_[static_cast<int>(page)]; }
  BasicSettingsPage& basic_page() { return *basic_; }
  MailSettingsPage& mail_page() { return *mail_; }
  MonitorPage& monitor_page() { return *monitor_; }
  ScriptWorkshopPage& workshop_page() { return *workshop_; }
  ScriptRegistrationPage& registration_page() { return *registration_; }
  WebPage& web_page() { return *web_; }
  TrayIcon& tray() { return *tray_; }
  // True once the window closed for good (the close during a relay waits for the tick).
  bool closed() const { return closed_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildSidePanel();
  bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
  // The wheel over any part of the window scrolls the editor of the page shown, if it has one.
  bool ForwardWheel(QObject* watched, class QWheelEvent* event);
  FramePage* PageWidget(Page page);

  Tovi& tovi_;
  RelayAssembly& relay_;
  QStackedWidget* pages_;
  BasicSettingsPage* basic_;
  MailSettingsPage* mail_;
  MonitorPage* monitor_;
  ScriptWorkshopPage* workshop_;
  ScriptRegistrationPage* registration_;
  WebPage* web_;
  std::array<QPushButton*, kPageCount> page_buttons_{};
  QPushButton* start_;
  QPushButton* stop_;
  std::unique_ptr<TrayIcon> tray_;
  QTimer state_timer_;
  QTimer close_timer_;  // waits for the tick to end after a close during a relay
  bool debug_mode_ = false;
  bool closed_ = false;
};

}  // namespace tovi::gui
