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

std::string StderrMonitorView::Stamp() const {
  if (log_.KeepsTime()) return "";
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
  return stamp_text_;
}

void StderrMonitorView::OnText(std::string_view line, NaviColour colour) {
  // Errors stand out in a plain log: a mark that survives grep and colourless terminals.
  std::string mark = colour == NaviColour::kErr ? "!! " : "";
  const LogLevel level = colour == NaviColour::kErr ? LogLevel::kWarning : LogLevel::kInfo;
  log_.Write(level, Stamp() + "[" + std::string(ColourClassName(colour)) + "] " + mark +
                        std::string(line));
}

void StderrMonitorView::OnRow(std::size_t, const MonitorRow& row) {
  std::string line = Stamp();
  line.reserve(line.size() + row.action.size() + row.content.size() + 8);
  line += "[row] ";
  line += row.action;
  line += ": ";
  line += row.content;
  log_.Write(LogLevel::kInfo, line);
}

void StderrMonitorView::OnRowChanged(std::size_t index, const MonitorRow& row) {
  OnRow(index, row);
}

void StderrMonitorView::OnDebugLine(std::string_view line) {
  log_.Write(LogLevel::kDebug, Stamp() + "[debug] " + std::string(line));
}

}  // namespace tovi::cli
