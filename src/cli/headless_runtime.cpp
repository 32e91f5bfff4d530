/*
 * Builds the Tovi object with its loop, log, boxes and secret store for a command without a
 * window, and turns failures into WorkError. A command constructs the runtime, calls Create, and
 * then opens the settings; one that changes them does so between OpenSettingsForChange and
 * SaveChangedSettings.
 */
#include "cli/headless_runtime.h"

#include "text/code_page.h"

namespace tovi::cli {

// A sink passed in is held by reference, so it must outlive the runtime.
HeadlessRuntime::HeadlessRuntime(const CommandLine& command_line, LogSink* log)
    : stderr_log_(command_line.sjis()),
      log_(log ? *log : stderr_log_),
      ui_(log_),
      monitor_view_(log_, loop_),
      tovi_(std::make_unique<Tovi>(
          ProgramFolder::Resolve(command_line.home(), command_line.executable()), loop_, ui_,
          secrets_)) {}

void HeadlessRuntime::Create() {
  if (auto error = tovi_->Create()) throw WorkError(*error);
}

void HeadlessRuntime::ShowMonitor() {
  tovi_->monitor().AddView(&monitor_view_);
  // Lines held for a batch are not kept back while the program waits.
  loop_.set_before_sleep([this] { log_.Flush(); });
}

void HeadlessRuntime::LogProgramFolder() {
  monitor_view_.OnText(Utf8ToSjis("program folder: " + tovi_->folder().root().string()),
                       NaviColour::kSys);
}

std::function<void(const std::string&)> HeadlessRuntime::DebugLineWriter() {
  // The function keeps `this`, so it must not be called once the runtime is gone.
  return [this](const std::string& line) { monitor_view_.OnDebugLine(line); };
}

std::string LockRefusal(const Tovi& tovi, std::string_view before) {
  // The lock's own error goes first; without one, a running program is named as the cause.
  if (!tovi.lock_error().empty()) return tovi.lock_error();
  return "Tovi is running on this program folder; stop it before " + std::string(before);
}

void OpenSettingsForChange(Tovi& tovi, std::string_view before) {
  if (!tovi.OpenSettingsForTool(true)) throw WorkError(LockRefusal(tovi, before));
}

void SaveChangedSettings(Tovi& tovi) {
  if (!tovi.settings().SaveSettings(tovi.folder())) {
    throw WorkError("the settings file could not be written");
  }
}

}  // namespace tovi::cli
