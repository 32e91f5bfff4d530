#pragma once
// The page's browser: a Qt WebEngine view with the events the web page follows (address,
// title, progress, back and forward availability) and the image switch. Qt WebEngine's
// sandbox cannot start for root in a container, so the switch that turns it off is set before
// the application starts, only when running as root.

#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class QWebEngineView;

namespace tovi::gui {

// Before QApplication: what Qt WebEngine needs from the process. Returns true when the sandbox
// was turned off (running as root), for the monitor to say so.
bool PrepareBrowserEngine();
// Whether PrepareBrowserEngine turned the sandbox off.
bool BrowserSandboxDisabled();
// The line the monitor shows when it did.
inline constexpr const char* kSandboxDisabledNotice =
    "rootで実行中のためWebブラウザのサンドボックスを無効にしました";

class BrowserView : public QWidget {
 public:
  explicit BrowserView(QWidget* parent = nullptr);

  void Navigate(const QUrl& address);
  void Stop();
  void Back();
  void Forward();
  void SetImagesShown(bool shown);
  QUrl address() const;
  QString title() const;
  bool can_go_back() const;
  bool can_go_forward() const;

  std::function<void(const QUrl&)> on_address_changed;  // a link followed, a redirect
  std::function<void(const QUrl&, bool ok)> on_loaded;
  std::function<void(const QString&)> on_title_changed;
  std::function<void(int percent)> on_progress;
  std::function<void()> on_history_changed;  // back or forward may have become available

 private:
  QWebEngineView* view_;
};

}  // namespace tovi::gui
