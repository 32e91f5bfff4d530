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
  EXPECT_EQ(log.lines()[1].substr(19), " [ERR] !! bad");
  EXPECT_EQ(log.lines()[2].substr(19), " [row] POP: Connect");
}

}  // namespace
}  // namespace tovi
