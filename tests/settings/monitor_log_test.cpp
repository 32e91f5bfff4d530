/*
 * Checks the two views MonitorLog keeps, text lines and rows, with an in-memory sink for alerts
 * and a manual event loop as the clock. Trimming treats each view by its own size.
 */
#include "settings/monitor_log.h"

#include <gtest/gtest.h>

#include "platform/headless_ui.h"
#include "platform/manual_event_loop.h"

namespace tovi {
namespace {

TEST(MonitorLogTest, AlertGoesToTheUiAndRowsCarryTheLocalTime) {
  MemoryLogSink log;
  HeadlessUi ui(log);
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so this is December 2026, shown as month 12 below.
  when.tm_year = 126;
  when.tm_mon = 11;
  when.tm_mday = 20;
  when.tm_hour = 9;
  when.tm_min = 5;
  // Lets mktime decide on daylight saving, so the expected local time holds in any time zone.
  when.tm_isdst = -1;
  ManualEventLoop loop(std::chrono::system_clock::from_time_t(std::mktime(&when)));
  MonitorLog monitor(ui, loop);
  monitor.AddText("quiet", false, NaviColour::kSys);
  EXPECT_TRUE(log.lines().empty());
  monitor.AddText("loud", true, NaviColour::kErr);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"[alert] loud"}));
  std::size_t row = monitor.AddRow("POP", "Connect");
  EXPECT_EQ(monitor.rows()[row].time_text, "12/20 09:05");
  monitor.SetRowContent(row, "Disconnect");
  EXPECT_EQ(monitor.rows()[row].content, "Disconnect");
  monitor.SetRowContent(99, "ignored");  // a row trimmed away meanwhile
}

TEST(MonitorLogTest, TrimClearsEachViewIndependentlyAboveTheLimit) {
  MemoryLogSink log;
  HeadlessUi ui(log);
  ManualEventLoop loop;
  MonitorLog monitor(ui, loop);
  monitor.AddText("a\r\nb\r\nc");  // three lines
  monitor.AddRow("x", "1");
  monitor.Trim(3);
  EXPECT_EQ(monitor.lines().size(), 3u);
  // Three lines were not above the limit of 3. The fourth is, and the view is then emptied, not
  // cut back to three.
  monitor.AddText("d");
  monitor.Trim(3);
  EXPECT_TRUE(monitor.lines().empty());
  EXPECT_EQ(monitor.rows().size(), 1u);
  monitor.Clear();
  EXPECT_TRUE(monitor.rows().empty());
}

TEST(MonitorLogTest, TrimLimitFallsBackToAThousand) {
  EXPECT_EQ(MonitorTrimLimit("abc"), 1000);
  EXPECT_EQ(MonitorTrimLimit("200"), 200);
}

}  // namespace
}  // namespace tovi
