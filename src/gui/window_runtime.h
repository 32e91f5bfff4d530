#pragma once
// What the desktop window runs on: the Qt event loop, the modal boxes, the password protection,
// the Tovi object, the relay's working parts (the same assembly `tovi run` uses) and the main
// window, built in the order of window creation and first show.

#include <memory>
#include <optional>

#include "app/tovi.h"
#include "assembly/platform_parts.h"
#include "assembly/relay_assembly.h"
#include "gui/main_window.h"
#include "gui/qt_event_loop.h"
#include "gui/qt_ui.h"
#include "platform/secret_store.h"
#include "settings/program_folder.h"

namespace tovi::gui {

class WindowRuntime {
 public:
  WindowRuntime(ProgramFolder folder, PlatformParts platform);
  ~WindowRuntime();

  // Window creation and the first show. nullopt: the window is up and the program runs; else
  // the exit code (a folder that cannot be made, a second instance).
  std::optional<int> Start();
  // Until the window closes; then the settings are saved. Returns the exit code.
  int Run();
  // Saves as the end of the program does (Run calls it); false when a file failed.
  bool Shutdown();

  QtEventLoop& loop() { return loop_; }
  QtUi& ui() { return ui_; }
  Tovi& tovi() { return *tovi_; }
  RelayAssembly& relay() { return *relay_; }
  MainWindow& window() { return *window_; }

 private:
  QtEventLoop loop_;
  QtUi ui_;
  SodiumSecretStore secrets_;
  std::unique_ptr<Tovi> tovi_;
  PlatformParts platform_;  // until the assembly takes it
  std::unique_ptr<RelayAssembly> relay_;
  std::unique_ptr<MainWindow> window_;
  bool shut_down_ = false;
};

}  // namespace tovi::gui
