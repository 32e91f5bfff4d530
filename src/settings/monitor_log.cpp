/*
 * Keeps the monitor's lines and rows in memory and passes each change on to the registered views
 * in the same call, so a slow view holds up the caller.
 */
#include "settings/monitor_log.h"

#include <cstdio>
#include <ctime>

#include "text/lenient_number.h"
#include "text/sjis.h"

namespace tovi {

// Views get each line before it is stored, so during OnText lines() does not hold it yet.
void MonitorLog::AddText(std::string_view text, bool alert, NaviColour colour) {
  bool any = false;
  const auto add = [this, colour, &any](std::string_view part) {
    any = true;
    for (MonitorView* view : views_) view->OnText(part, colour);
    lines_.push_back({std::string(part), colour});
    return true;
  };
  VisitLines(text, add);
  // Text that yields no lines still adds one empty line.
  if (!any) add("");
  // Comes last so that the lines have reached the views before the modal box blocks.
  if (alert) ui_.ShowError(text);
}

std::size_t MonitorLog::AddRow(std::string_view action, std::string_view content) {
  rows_.push_back({MonitorTimeText(clock_.WallNow()), std::string(action), std::string(content)});
  std::size_t index = rows_.size() - 1;
  // The row is stored first because views get a reference into rows_; it may dangle once another
  // row is added.
  for (MonitorView* view : views_) view->OnRow(index, rows_[index]);
  return index;
}

void MonitorLog::SetRowContent(std::size_t index, std::string_view content) {
  // The list may have been trimmed or cleared since the row was added.
  if (index >= rows_.size()) return;
  rows_[index].content = content;
  for (MonitorView* view : views_) view->OnRowChanged(index, rows_[index]);
}

// Drops everything, not just the oldest: with a limit of 1000, 1000 lines stay and 1001 are all
// cleared. A negative limit counts as 0.
void MonitorLog::Trim(int limit) {
  if (lines_.size() > static_cast<std::size_t>(std::max(limit, 0))) ClearText();
  if (rows_.size() > static_cast<std::size_t>(std::max(limit, 0))) ClearRows();
}

void MonitorLog::Clear() {
  ClearText();
  ClearRows();
}

void MonitorLog::ClearText() {
  lines_.clear();
  for (MonitorView* view : views_) view->OnTextCleared();
}

void MonitorLog::ClearRows() {
  rows_.clear();
  for (MonitorView* view : views_) view->OnRowsCleared();
}

int MonitorTrimLimit(std::string_view setting_text) { return ParseIntOr(setting_text, 1000); }

std::string MonitorTimeText(std::chrono::system_clock::time_point when) {
  // A relaying tick writes many rows within the same second.
  thread_local std::time_t cached_seconds = -1;
  thread_local std::string cached_text;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  if (seconds == cached_seconds) return cached_text;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  // tm_mon counts from 0, so March (2) prints as 03.
  std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min);
  cached_seconds = seconds;
  cached_text = text;
  return cached_text;
}

}  // namespace tovi
