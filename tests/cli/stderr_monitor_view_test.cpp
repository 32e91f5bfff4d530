/*
 * Checks how monitor texts, rows and debug lines become log lines: a time stamp unless the log
 * keeps its own, then the class in brackets, a "!!" mark for errors, and the text. The first test
 * sends them through a MonitorLog with the view attached; the others call the view directly and
 * read what the memory log collected, including the levels.
 */
#include "cli/stderr_monitor_view.h"

#include <gtest/gtest.h>

#include "platform/headless_ui.h"
#include "platform/manual_event_loop.h"

namespace tovi {
namespace {

TEST(StderrMonitorViewTest, LinesCarryATimestampTheirClassAndAMarkWhenRed) {
  MemoryLogSink log;
  HeadlessUi ui(log);
  ManualEventLoop loop;
  MonitorLog monitor(ui, loop);
  cli::StderrMonitorView view(log, loop);
  monitor.AddView(&view);
  monitor.AddText("ok", false, NaviColour::kServerAction);
  monitor.AddText("bad", false, NaviColour::kErr);
  monitor.AddRow("POP", "Connect");
  ASSERT_EQ(log.lines().size(), 3u);
  // "YYYY-MM-DD hh:mm:ss " then the class.
  EXPECT_EQ(log.lines()[0].substr(19), " [srv] ok");
  // The stamp is 10 characters of date, a blank and 8 of time, 19 in all, so the comparison starts
  // at the blank before the class.
  EXPECT_EQ(log.lines()[1].substr(19), " [ERR] !! bad");
  EXPECT_EQ(log.lines()[2].substr(19), " [row] POP: Connect");
}

TEST(StderrMonitorViewTest, RedLinesAreWarningsDebugLinesDebugAndTheRestInfo) {
  MemoryLogSink log;
  ManualEventLoop loop;
  cli::StderrMonitorView view(log, loop);
  view.OnText("ok", NaviColour::kSys);
  view.OnText("bad", NaviColour::kErr);
  // The row's first field is empty here; only the action and the content appear in the line.
  view.OnRow(0, MonitorRow{"", "POP", "Connect"});
  view.OnDebugLine("printed");
  EXPECT_EQ(log.levels(), (std::vector<LogLevel>{LogLevel::kInfo, LogLevel::kWarning,
                                                 LogLevel::kInfo, LogLevel::kDebug}));
  EXPECT_EQ(log.lines()[3].substr(19), " [debug] printed");
}

// The journal keeps its own time.
class TimeKeepingLog : public MemoryLogSink {
 public:
  bool KeepsTime() const override { return true; }
};

// Whole lines are compared here, without substr, so any leftover stamp or leading blank would fail
// the test.
TEST(StderrMonitorViewTest, ALogThatKeepsTheTimeGetsNoStamp) {
  TimeKeepingLog log;
  ManualEventLoop loop;
  cli::StderrMonitorView view(log, loop);
  view.OnText("bad", NaviColour::kErr);
  view.OnRow(0, MonitorRow{"", "SMTP", "Sent"});
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"[ERR] !! bad", "[row] SMTP: Sent"}));
}

}  // namespace
}  // namespace tovi
