/*
 * Wraps a QWebEngineView so that the rest of the window sees plain methods and optional callbacks
 * instead of engine signals. PrepareBrowserEngine has to run before the application object exists,
 * and it records its sandbox decision in a process-wide flag that BrowserSandboxDisabled reports
 * later. After that, each BrowserView forwards its commands to the view and passes the view's
 * signals on to whichever callbacks are set.
 */
#include "gui/browser_view.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <cstdlib>

namespace tovi::gui {
namespace {

bool g_sandbox_disabled = false;

}  // namespace

bool PrepareBrowserEngine() {
  // The view and the other OpenGL users of the process must share contexts.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The effective user id counts here, so a program started by another user but running with
  // root's rights takes this branch too.
  if (geteuid() == 0) {
    // The last argument replaces any value the environment already holds.
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    g_sandbox_disabled = true;
  }
  return g_sandbox_disabled;
}

bool BrowserSandboxDisabled() { return g_sandbox_disabled; }

BrowserView::BrowserView(QWidget* parent) : QWidget(parent), view_(new QWebEngineView(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  // Pages must not open dialogs of their own while the relay waits for them.
  view_->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  connect(view_, &QWebEngineView::urlChanged, this, [this](const QUrl& address) {
    if (on_address_changed) on_address_changed(address);
    if (on_history_changed) on_history_changed();
  });
  connect(view_, &QWebEngineView::titleChanged, this, [this](const QString& title) {
    if (on_title_changed) on_title_changed(title);
  });
  connect(view_, &QWebEngineView::loadProgress, this, [this](int percent) {
    if (on_progress) on_progress(percent);
  });
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
    // Passes the view's address at the end of the load, so after a redirect it is the final one.
    // The history callback follows even when the load failed.
    if (on_loaded) on_loaded(view_->url(), ok);
    if (on_history_changed) on_history_changed();
  });
}

void BrowserView::Navigate(const QUrl& address) { view_->setUrl(address); }
void BrowserView::Stop() { view_->stop(); }
void BrowserView::Back() { view_->back(); }
void BrowserView::Forward() { view_->forward(); }

void BrowserView::SetImagesShown(bool shown) {
  view_->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, shown);
}

QUrl BrowserView::address() const { return view_->url(); }
QString BrowserView::title() const { return view_->title(); }
bool BrowserView::can_go_back() const { return view_->history()->canGoBack(); }
bool BrowserView::can_go_forward() const { return view_->history()->canGoForward(); }

}  // namespace tovi::gui
