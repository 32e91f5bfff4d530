#pragma once
// What every headless command runs on: the real-time loop, the logging Ui, the password
// protection and the Tovi object for the program folder the command line names.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/tovi.h"
#include "cli/command_line.h"
#include "cli/stderr_monitor_view.h"
#include "platform/headless_ui.h"
#include "platform/log_sink.h"
#include "platform/secret_store.h"
#include "platform/system_event_loop.h"

namespace tovi::cli {

// The error text for a tool refused the folder's lock: the lock's own failure, or the running
// program and what to stop it before (`before`, as "changing settings").
std::string LockRefusal(const Tovi& tovi, std::string_view before);
// Opens the folder's settings for a change (`before` as above); throws WorkError with the
// refusal when the lock is not had, since a running program writes its own back at its exit.
void OpenSettingsForChange(Tovi& tovi, std::string_view before);
// Writes the settings and the lists back; throws WorkError when a file could not be written.
void SaveChangedSettings(Tovi& tovi);

class HeadlessRuntime {
 public:
  // The monitor and the boxes go to `log` when given (`tovi run --log`), else to stderr.
  explicit HeadlessRuntime(const CommandLine& command_line, LogSink* log = nullptr);

  // Window creation; throws WorkError with the folder message when it fails.
  void Create();
  // Sends the monitor's lines to the log (the relay does; the tools keep quiet).
  void ShowMonitor();
  // A [sys] line naming the program folder in use, so a service's log says which one it is.
  void LogProgramFolder();
  // The scripts' debug output goes to the log at debug level (shown with -v).
  std::function<void(const std::string&)> DebugLineWriter();

  SystemEventLoop& loop() { return loop_; }
  HeadlessUi& ui() { return ui_; }
  Tovi& tovi() { return *tovi_; }

 private:
  SystemEventLoop loop_;
  StderrLogSink stderr_log_;
  LogSink& log_;
  HeadlessUi ui_;
  SodiumSecretStore secrets_;
  // Before the Tovi object, whose monitor points at it: it must outlive whatever Tovi still
  // writes while it is taken down.
  StderrMonitorView monitor_view_;
  std::unique_ptr<Tovi> tovi_;
};

}  // namespace tovi::cli
