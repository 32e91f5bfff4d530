/*
 * Turns monitor events into log lines in three steps: StartLine empties the shared buffer `line_`
 * and puts the time stamp in, the event's method appends its tag and text, and WriteLine hands the
 * buffer to the log. With one buffer for all lines, each must be written before the next is
 * started.
 */
#include "cli/stderr_monitor_view.h"

#include <ctime>

namespace tovi::cli {

std::string_view ColourClassName(NaviColour colour) {
  switch (colour) {
    case NaviColour::kSys:
      return "sys";
    case NaviColour::kErr:
      return "ERR";
    case NaviColour::kMsg:
      return "msg";
    case NaviColour::kServerAction:
      return "srv";
  }
  return "sys";
}

void StderrMonitorView::StartLine() {
  line_.clear();
  if (log_.KeepsTime()) return;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(clock_.WallNow());
  // A relaying tick writes many lines within the same second.
  if (seconds != stamp_seconds_) {
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    stamp_seconds_ = seconds;
    stamp_text_ = std::string(text) + " ";
  }
  line_ += stamp_text_;
}

void StderrMonitorView::OnText(std::string_view line, NaviColour colour) {
  StartLine();
  line_ += '[';
  line_ += ColourClassName(colour);
  line_ += "] ";
  // Errors stand out in a plain log: a mark that survives grep and colourless terminals.
  if (colour == NaviColour::kErr) line_ += "!! ";
  line_ += line;
  WriteLine(colour == NaviColour::kErr ? LogLevel::kWarning : LogLevel::kInfo);
}

void StderrMonitorView::OnRow(std::size_t, const MonitorRow& row) {
  StartLine();
  line_ += "[row] ";
  line_ += row.action;
  line_ += ": ";
  line_ += row.content;
  WriteLine(LogLevel::kInfo);
}

void StderrMonitorView::OnRowChanged(std::size_t index, const MonitorRow& row) {
  // A changed row is logged whole again, as a new line.
  OnRow(index, row);
}

void StderrMonitorView::OnDebugLine(std::string_view line) {
  StartLine();
  line_ += "[debug] ";
  line_ += line;
  WriteLine(LogLevel::kDebug);
}

}  // namespace tovi::cli
