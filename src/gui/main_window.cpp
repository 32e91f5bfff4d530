/*
 * Holds the six pages in a stack and switches between them from a side panel, which also starts
 * and stops the relay. Pages, tray icon and core reach the window through callbacks set in the
 * constructor, while a timer keeps the shown relay state current. Closing can take several rounds:
 * closeEvent stops the relay and refuses, and a second timer tries again once the core is idle. An
 * application-wide event filter handles the shortcut keys and sends wheel turns to the current
 * page's target.
 */
#include "gui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "gui/about_box.h"
#include "gui/basic_settings_page.h"
#include "gui/help_window.h"
#include "gui/mail_drop_target.h"
#include "gui/mail_settings_page.h"
#include "gui/monitor_page.h"
#include "gui/qt_text.h"
#include "gui/script_registration_page.h"
#include "gui/script_workshop_page.h"
#include "gui/tray_icon.h"
#include "gui/web_page.h"
#include "script/messages.h"
#include "settings/window_placement.h"

namespace tovi::gui {
namespace {

// The position is the page's number: it is cast to Page and used as index into the stack and the
// buttons. This list, the enum and the order in which the constructor adds the pages must agree.
constexpr const char* kPageCaptions[kPageCount] = {
    "基本設定", "メールの設定", "動作モニター", "スクリプト工房", "スクリプト登録", "ウェブ"};
constexpr int kStateMilliseconds = 250;
constexpr int kCloseWaitMilliseconds = 100;

}  // namespace

MainWindow::MainWindow(Tovi& tovi, RelayAssembly& relay) : tovi_(tovi), relay_(relay) {
  setWindowTitle(QStringLiteral("Tovi"));
  setWindowIcon(ProgramIcon());
  basic_ = new BasicSettingsPage(tovi, relay);
  mail_ = new MailSettingsPage(tovi, relay);
  monitor_ = new MonitorPage(tovi);
  workshop_ = new ScriptWorkshopPage(tovi, relay);
  registration_ = new ScriptRegistrationPage(tovi, relay);
  web_ = new WebPage(tovi, relay);
  pages_ = new QStackedWidget;
  for (FramePage* page :
       std::initializer_list<FramePage*>{basic_, mail_, monitor_, workshop_, registration_, web_}) {
    pages_->addWidget(page);
  }
  auto* central = new QWidget;
  auto* layout = new QHBoxLayout(central);
  layout->addWidget(BuildSidePanel());
  layout->addWidget(pages_, 1);
  setCentralWidget(central);
  resize(980, 720);

  tray_ = std::make_unique<TrayIcon>(*this, tovi.monitor());
  tray_->on_quit = [this] { close(); };
  basic_->on_show_monitor = [this] { ShowPage(Page::kMonitor); };
  registration_->on_show_monitor = [this] { ShowPage(Page::kMonitor); };
  // A reset changes settings behind the other pages' controls, so those pages must read them
  // again.
  basic_->on_settings_reset = [this] {
    mail_->Refresh();
    web_->Refresh();
    workshop_->Refresh();
  };
  monitor_->on_about = [this] { ShowAboutBox(this); };
  tovi_.on_close_requested = [this] { close(); };
  tovi_.on_auto_start = [this] { HideForAutoStart(); };
  connect(&state_timer_, &QTimer::timeout, this, [this] { ShowRelayState(); });
  state_timer_.start(kStateMilliseconds);
  close_timer_.setInterval(kCloseWaitMilliseconds);
  connect(&close_timer_, &QTimer::timeout, this, [this] {
    if (tovi_.state().idle) close();
  });
  // Installed on the application, so it sees the events of every widget, including those in
  // dialogs; the handlers therefore check the window first.
  qApp->installEventFilter(this);
  // The window owns it as its parent. Qt runs the filter installed last first, so this one sees
  // events before the window's own filter.
  new MailDropTarget(*this, *workshop_, tovi.ui());
  // Comes last because it needs both the filled stack and the page buttons.
  ShowPage(Page::kMonitor);
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  // The callbacks hold `this`, and the core is only referenced here, so it could call a destroyed
  // window if they stayed set.
  tovi_.on_close_requested = nullptr;
  tovi_.on_auto_start = nullptr;
}

QWidget* MainWindow::BuildSidePanel() {
  auto* panel = new QWidget;
  panel->setObjectName("side_panel");
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < kPageCount; ++i) {
    auto* button = new QPushButton(Caption(kPageCaptions[i]));
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setMinimumHeight(40);
    button->setMinimumWidth(130);
    connect(button, &QPushButton::clicked, this, [this, i] { ShowPage(static_cast<Page>(i)); });
    page_buttons_[i] = button;
    layout->addWidget(button);
  }
  layout->addStretch(1);
  start_ = new QPushButton(Caption("開始"));
  stop_ = new QPushButton(Caption("停止"));
  start_->setObjectName("start");
  stop_->setObjectName("stop");
  for (QPushButton* button : {start_, stop_}) {
    button->setMinimumHeight(44);
    layout->addWidget(button);
  }
  // The state is shown at once instead of up to 250 ms later, when the timer next fires.
  connect(start_, &QPushButton::clicked, this, [this] {
    tovi_.StartRelay();
    ShowRelayState();
  });
  connect(stop_, &QPushButton::clicked, this, [this] {
    tovi_.StopRelay();
    ShowRelayState();
  });
  panel->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(panel, &QWidget::customContextMenuRequested, this, [this, panel](const QPoint& where) {
    QMenu menu(this);
    menu.addAction(Caption("ヘルプ"), this, [this] { ShowHelp(HelpBook::kManual, this); });
    menu.addAction(Caption("バージョン情報"), this, [this] { ShowAboutBox(this); });
    menu.exec(panel->mapToGlobal(where));
  });
  return panel;
}

FramePage* MainWindow::PageWidget(Page page) {
  // The cast holds because the constructor puts nothing but FramePage objects into the stack.
  return static_cast<FramePage*>(pages_->widget(static_cast<int>(page)));
}

void MainWindow::ShowPage(Page page) {
  pages_->setCurrentIndex(static_cast<int>(page));
  // setChecked() does not emit clicked, so this does not call ShowPage again. It keeps the buttons
  // right when the page is changed from code.
  page_buttons_[static_cast<int>(page)]->setChecked(true);
}

Page MainWindow::current_page() const { return static_cast<Page>(pages_->currentIndex()); }

void MainWindow::ShowSettings() {
  basic_->Refresh();
  mail_->Refresh();
  web_->Refresh();
  workshop_->Refresh();
  monitor_->LoadLayout();
  ShowRelayState();
}

void MainWindow::ShowPlaced() {
  WindowPlacement placement = ComputeWindowPlacement(tovi_.settings());
  // With a width or height of zero or less, the window keeps the constructor's 980 by 720. The
  // geometry is set before showing, so that a maximised window has a size to return to.
  if (placement.use_saved_geometry && placement.width > 0 && placement.height > 0) {
    setGeometry(placement.left, placement.top, placement.width, placement.height);
  }
  switch (placement.state) {
    case WindowPlacement::State::kMaximised:
      showMaximized();
      break;
    case WindowPlacement::State::kMinimised:
      showMinimized();
      break;
    case WindowPlacement::State::kNormal:
      show();
      break;
  }
}

void MainWindow::StoreWindowSettings() {
  SettingsStore& settings = tovi_.settings();
  // normalGeometry() gives the size outside the maximised state: a maximised window stores its
  // restored rectangle together with state 2.
  const QRect normal = normalGeometry();
  settings.SetInt("FormTop", normal.top());
  settings.SetInt("FormLeft", normal.left());
  settings.SetInt("FormHeight", normal.height());
  settings.SetInt("FormWidth", normal.width());
  settings.SetInt("FormWindowState", isMaximized() ? 2 : isMinimized() ? 1 : 0);
  monitor_->SaveLayout();
  workshop_->StoreLayout();
}

void MainWindow::ShowRelayState() {
  const bool running = tovi_.state().running;
  start_->setText(Caption(running ? "動作中" : "開始"));
  tray_->SetAnimated(running);
}

void MainWindow::HideForAutoStart() {
  // When the tray cannot take the window, it is minimised so that the user can still reach it.
  if (!tray_->HideWindow()) showMinimized();
}

void MainWindow::EnterDebugMode() {
  if (debug_mode_) return;
  debug_mode_ = true;
  setWindowTitle(QStringLiteral("Tovi - DEBUG MODE"));
  basic_->ShowDebugControls();
}

// If the running tick ends 250 ms after the first attempt, close_timer_ finds the core busy at 100
// and 200 ms and calls close() at 300 ms, which then passes.
void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing is stopping: the message being relayed is finished, the rest stays on the server,
  // and the window closes once the tick has ended (settings are saved after that).
  if (tovi_.state().running || !tovi_.state().idle || tovi_.receive_timer().enabled()) {
    tovi_.StopForShutdown();
    ShowRelayState();
  }
  // The state is read again because StopForShutdown may have left the core idle already, in which
  // case the window closes in the same round.
  if (!tovi_.state().idle) {
    close_timer_.start();
    event->ignore();
    return;
  }
  // Left running, the timer would go on calling close() on a window that is already closed.
  close_timer_.stop();
  StoreWindowSettings();
  tray_->icon().hide();
  closed_ = true;
  event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
  if (!tovi_.settings().GetBool("終了ボタンでタスクトレイに入れる")) return;
  // Hiding from inside the state change confuses some window managers; do it just after.
  QTimer::singleShot(0, this, [this] {
    // Checked again because the window may have been restored before this call runs.
    if (isMinimized()) tray_->HideWindow();
  });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel)
    return ForwardWheel(watched, static_cast<QWheelEvent*>(event));
  // While a dialog is active its keys are left alone.
  if (event->type() != QEvent::KeyPress || !isActiveWindow()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  return HandleKey(key->key(), key->modifiers());
}

bool MainWindow::ForwardWheel(QObject* watched, QWheelEvent* event) {
  QWidget* target = PageWidget(current_page())->WheelTarget();
  auto* over = qobject_cast<QWidget*>(watched);
  if (!target || !over || over->window() != this) return false;
  // Also ends the recursion: the event sent on below passes through this filter again, now for the
  // target's own scroll bar, and is let through here.
  if (over == target || target->isAncestorOf(over)) return false;
  auto* editor = qobject_cast<QAbstractScrollArea*>(target);
  if (!editor) return false;
  QApplication::sendEvent(editor->verticalScrollBar(), event);
  return true;
}

bool MainWindow::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
  constexpr auto kChord = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
  // Masking with the chord ignores other modifiers, such as the keypad flag.
  if ((modifiers & kChord) == kChord) {
    EnterDebugMode();
    return true;
  }
  switch (key) {
    case Qt::Key_Escape:
      // Escape is swallowed only if a script was stopped; otherwise it keeps its usual effect.
      if (!relay_.commands().scripts().StopRunningScript()) return false;
      tovi_.ui().ShowMessage(script::msg::Interrupted());
      return true;
    case Qt::Key_F2:
    case Qt::Key_F3:
    case Qt::Key_F4:
    case Qt::Key_F5:
    case Qt::Key_F9:
    case Qt::Key_F10:
      // The workshop gets these keys from any page and comes to the front if it acted on one. The
      // key is swallowed either way.
      if (static_cast<FramePage*>(workshop_)->HandleKey(key)) ShowPage(Page::kWorkshop);
      return true;
    case Qt::Key_F6:
      if (static_cast<FramePage*>(web_)->HandleKey(key)) ShowPage(Page::kWeb);
      return true;
    case Qt::Key_Delete:
      // On the other pages Delete must reach the focused widget, for example to delete text in an
      // input.
      if (current_page() != Page::kRegistration && current_page() != Page::kWeb) return false;
      return PageWidget(current_page())->HandleKey(key);
    default:
      return false;
  }
}

}  // namespace tovi::gui
