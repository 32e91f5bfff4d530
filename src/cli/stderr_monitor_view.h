#pragma once
// The monitor without a window: every text line and row goes to the log with a timestamp (unless
// the log keeps its own) and its colour class; red lines carry a visible mark and go at warning
// level, everything else at info.

#include <ctime>
#include <string>

#include "platform/event_loop.h"
#include "platform/log_sink.h"
#include "settings/monitor_log.h"

namespace tovi::cli {

class StderrMonitorView : public MonitorView {
 public:
  StderrMonitorView(LogSink& log, const EventLoop& clock) : log_(log), clock_(clock) {}

  void OnText(std::string_view line, NaviColour colour) override;
  void OnRow(std::size_t index, const MonitorRow& row) override;
  void OnRowChanged(std::size_t index, const MonitorRow& row) override;
  void OnTextCleared() override {}
  void OnRowsCleared() override {}
  // A line of the scripts' debug output, at debug level (shown with -v).
  void OnDebugLine(std::string_view line);
  void OnBatchBegin() override { log_.BeginBatch(); }
  void OnBatchEnd() override { log_.EndBatch(); }

 private:
  // Starts `line_` with "YYYY-MM-DD hh:mm:ss ", or with nothing when the log keeps the time.
  void StartLine();
  void WriteLine(LogLevel level) { log_.Write(level, line_); }

  LogSink& log_;
  const EventLoop& clock_;
  std::time_t stamp_seconds_ = -1;  // the second `stamp_text_` was made for
  std::string stamp_text_;
  std::string line_;  // the line being written, its room kept from line to line
};

// "sys", "ERR", "msg" or "srv".
std::string_view ColourClassName(NaviColour colour);

}  // namespace tovi::cli
