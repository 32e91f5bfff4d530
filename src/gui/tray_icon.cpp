/*
 * Draws the program's icon and swaps the window for a tray icon and back. HideWindow and
 * ShowWindow keep one of the two on screen, and the menu and a double-click lead back to the
 * window. While animated, a timer steps through frames drawn once in the constructor; stopping it
 * returns to frame 0.
 */
#include "gui/tray_icon.h"

#include <QPainter>
#include <QPixmap>

#include "gui/qt_text.h"
#include "text/sjis_literal.h"

namespace tovi::gui {
namespace {

// Frame 0 is the icon at rest; frames 1 to 3 carry the dot.
constexpr int kFrames = 4;

}  // namespace

QIcon ProgramIcon(int frame) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // An envelope, with a dot that travels along its top while mail is relayed.
  painter.setPen(QPen(QColor(0x20, 0x40, 0x80), 2));
  painter.setBrush(QColor(0xF0, 0xF4, 0xFF));
  painter.drawRect(3, 8, 26, 18);
  painter.drawLine(3, 8, 16, 19);
  painter.drawLine(29, 8, 16, 19);
  if (frame > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x00, 0x99, 0x33));
    // The dot's centre moves ten pixels a frame: x is 6, 16 and 26 for frames 1, 2 and 3.
    painter.drawEllipse(QPointF(6 + (frame - 1) * 10, 4), 3, 3);
  }
  return QIcon(pixmap);
}

TrayIcon::TrayIcon(QWidget& window, MonitorLog& monitor) : window_(window), monitor_(monitor) {
  for (int frame = 0; frame < kFrames; ++frame) frames_.push_back(ProgramIcon(frame));
  icon_.setIcon(frames_[0]);
  icon_.setToolTip(Caption("Tovi - 右クリックでメニューがでます"));
  menu_.addAction(Caption("表示"), [this] { ShowWindow(); });
  menu_.addAction(Caption("終了"), [this] {
    if (on_quit) on_quit();
  });
  icon_.setContextMenu(&menu_);
  // TrayIcon is no QObject, so menu_ serves as the context object that ends the connection when it
  // is destroyed.
  QObject::connect(&icon_, &QSystemTrayIcon::activated, &menu_,
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::DoubleClick) ShowWindow();
                   });
  animation_.setInterval(kTrayFrameMilliseconds);
  QObject::connect(&animation_, &QTimer::timeout, &menu_, [this] { NextFrame(); });
}

bool TrayIcon::available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool TrayIcon::HideWindow() {
  if (!available()) {
    if (!told_no_tray_) {
      monitor_.AddText(
          Sjis("このデスクトップにはタスクトレイがないため、ウインドウは通常どおり"
               "最小化されます"));
      told_no_tray_ = true;
    }
    return false;
  }
  icon_.show();
  window_.hide();
  return true;
}

void TrayIcon::ShowWindow() {
  icon_.hide();
  window_.showNormal();
  window_.raise();
  window_.activateWindow();
}

void TrayIcon::SetAnimated(bool animated) {
  // An unchanged state returns early, so repeated calls while running do not restart the timer's
  // interval.
  if (animated == animation_.isActive()) return;
  if (animated) {
    animation_.start();
  } else {
    animation_.stop();
    frame_ = 0;
    icon_.setIcon(frames_[0]);
  }
}

void TrayIcon::NextFrame() {
  // Cycles 0, 1, 2, 3, 1 and so on: 3 % 3 + 1 gives 1, so the rest frame is not shown again until
  // the animation stops.
  frame_ = frame_ % (kFrames - 1) + 1;
  icon_.setIcon(frames_[frame_]);
}

}  // namespace tovi::gui
