// `tovi-gui`: the desktop window. `tovi` without a command hands over to it when a display is
// there, so that the headless commands never load Qt.

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "gui/browser_view.h"
#include "gui/tray_icon.h"
#include "gui/window_runtime.h"

namespace {

std::atomic<bool> g_close_signalled{false};

extern "C" void OnCloseSignal(int) { g_close_signalled.store(true); }

// SIGTERM (a logout, `kill`) and Ctrl-C close the window as its close button does: the relay
// stops without losing mail and the settings are saved.
void InstallCloseSignals() {
  struct sigaction action = {};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

constexpr int kSignalPollMilliseconds = 200;

// The program folder option as `tovi` takes it (--home DIR); the other global options have
// no meaning for the window.
std::optional<std::filesystem::path> HomeOption(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc) return argv[i + 1];
    if (std::strncmp(argv[i], "--home=", 7) == 0) return argv[i] + 7;
  }
  return std::nullopt;
}

std::filesystem::path Executable(const char* argv0) {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path(argv0) : self;
}

}  // namespace

int main(int argc, char** argv) {
  tovi::gui::PrepareBrowserEngine();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tovi"));
  QApplication::setWindowIcon(tovi::gui::ProgramIcon());
  tovi::gui::WindowRuntime runtime(
      tovi::ProgramFolder::Resolve(HomeOption(argc, argv), Executable(argv[0])),
      tovi::RealPlatformParts());
  InstallCloseSignals();
  if (auto exit_code = runtime.Start()) return *exit_code;
  QTimer signal_watch;
  QObject::connect(&signal_watch, &QTimer::timeout, [&runtime] {
    if (g_close_signalled.load()) runtime.window().close();
  });
  signal_watch.start(kSignalPollMilliseconds);
  return runtime.Run();
}
