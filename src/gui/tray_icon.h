#pragma once
// The tray icon: tip, right-click menu "表示"/"終了", double-click as "表示", and an animation
// while the relay runs. Where the desktop has no tray the window minimises as usual, and the
// monitor says so once.

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <vector>

#include "settings/monitor_log.h"

namespace tovi::gui {

class TrayIcon {
 public:
  TrayIcon(QWidget& window, MonitorLog& monitor);

  bool available() const;
  // Puts the window into the tray; false (and the window stays) when there is no tray.
  bool HideWindow();
  // "表示": hides the icon, shows and restores the window.
  void ShowWindow();
  // The animation runs while the relay does.
  void SetAnimated(bool animated);
  bool animated() const { return animation_.isActive(); }
  int frame() const { return frame_; }

  // "終了": the window closes as its own close does.
  std::function<void()> on_quit;

  QSystemTrayIcon& icon() { return icon_; }

 private:
  void NextFrame();

  QWidget& window_;
  MonitorLog& monitor_;
  QSystemTrayIcon icon_;
  QMenu menu_;
  QTimer animation_;
  std::vector<QIcon> frames_;
  int frame_ = 0;
  bool told_no_tray_ = false;
};

// One frame of the icon each 1500 ms while the relay runs.
inline constexpr int kTrayFrameMilliseconds = 1500;
// The program's icon (also the window's), frame 0 at rest.
QIcon ProgramIcon(int frame = 0);

}  // namespace tovi::gui
