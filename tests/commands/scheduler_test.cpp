// When schedules fall due: interval flags counted in running time, clock times between two
// ticks, and the days.

#include "commands/scheduler.h"

#include <gtest/gtest.h>

#include <ctime>

#include "commands_fixture.h"

namespace tovi {
namespace {

using testing::S;
using WallTime = ScheduleClock::WallTime;

// Local time of a date (2026-12-21 is a Monday).
WallTime Local(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// The relay started at `start`, ticking once a minute as the minute timer does.
class RunningRelay {
 public:
  explicit RunningRelay(WallTime start) : now_(start) { clock.RelayStarted(start); }
  void Tick() {
    now_ += std::chrono::minutes(1);
    running.Tick();
    clock.Tick(now_, running);
  }
  // Ticks `minutes` times and returns the running minutes (counted from 1) at which the
  // schedule was due.
  std::vector<int> DueAt(int minutes, const char* condition, const char* time,
                         const char* days = "毎日") {
    std::vector<int> due;
    for (int m = 1; m <= minutes; ++m) {
      Tick();
      if (clock.IsDue(S(condition), S(time), S(days))) due.push_back(m);
    }
    return due;
  }

  ScheduleClock clock;
  RunningTime running;

 private:
  WallTime now_;
};

TEST(SchedulerTest, HalfHourScriptsRunAtRunningMinutesZeroAndThirty) {
  RunningRelay relay(Local(2026, 12, 21, 9, 0));
  EXPECT_EQ(relay.DueAt(120, "一定間隔", "00:30"), (std::vector<int>{30, 60, 90, 120}));
}

TEST(SchedulerTest, HourlyIntervalsCountCompletedRunningHours) {
  RunningRelay relay(Local(2026, 12, 21, 9, 0));
  std::vector<int> three_hours;
  std::vector<int> one_hour;
  for (int m = 1; m <= 9 * 60; ++m) {
    relay.Tick();
    if (relay.clock.IsDue(S("一定間隔"), "03:00", S("毎日"))) three_hours.push_back(m);
    if (relay.clock.IsDue(S("一定間隔"), "01:00", S("毎日"))) one_hour.push_back(m);
  }
  EXPECT_EQ(three_hours, (std::vector<int>{180, 360, 540}));
  EXPECT_EQ(one_hour.size(), 9u);
}

TEST(SchedulerTest, TimesOutsideTheIntervalListNeverFallDue) {
  for (const char* time : {"00:45", "00:00", "24:00", "01:30", "1:00", ""}) {
    RunningRelay relay(Local(2026, 12, 21, 9, 0));
    EXPECT_TRUE(relay.DueAt(180, "一定間隔", time).empty()) << time;
  }
  RunningRelay relay(Local(2026, 12, 21, 9, 0));
  EXPECT_TRUE(relay.DueAt(60, "通常", "00:30").empty());
  EXPECT_TRUE(relay.DueAt(60, "", "00:30").empty());
}

TEST(SchedulerTest, ClockTimesRunAtTheFirstTickAtOrAfterThemOnTheirDays) {
  // Monday 07:00: the 07:30 script runs at the 30th tick, once.
  RunningRelay monday(Local(2026, 12, 21, 7, 0));
  EXPECT_EQ(monday.DueAt(120, "指定時間", "07:30", "月"), std::vector<int>{30});

  // Started at 08:00 the same day: not made up for.
  RunningRelay late(Local(2026, 12, 21, 8, 0));
  EXPECT_TRUE(late.DueAt(120, "指定時間", "07:30", "月").empty());

  // Tuesday is not among the days.
  RunningRelay tuesday(Local(2026, 12, 22, 7, 0));
  EXPECT_TRUE(tuesday.DueAt(60, "指定時間", "07:30", "月").empty());
  RunningRelay every_day(Local(2026, 12, 22, 7, 0));
  EXPECT_EQ(every_day.DueAt(60, "指定時間", "07:30", "毎日"), std::vector<int>{30});
  RunningRelay listed(Local(2026, 12, 22, 7, 0));
  EXPECT_EQ(listed.DueAt(60, "指定時間", "07:30", "月火"), std::vector<int>{30});
}

TEST(SchedulerTest, ClockTimesRecurDaily) {
  RunningRelay relay(Local(2026, 12, 21, 7, 0));
  EXPECT_EQ(relay.DueAt(2 * 24 * 60, "指定時間", "07:30"), (std::vector<int>{30, 30 + 24 * 60}));
}

TEST(SchedulerTest, DaysLimitIntervalsToo) {
  RunningRelay sunday(Local(2026, 12, 20, 9, 0));
  EXPECT_TRUE(sunday.DueAt(60, "一定間隔", "00:30", "月火水木金土").empty());
  RunningRelay also_sunday(Local(2026, 12, 20, 9, 0));
  EXPECT_EQ(also_sunday.DueAt(60, "一定間隔", "00:30", "日"), (std::vector<int>{30, 60}));
}

}  // namespace
}  // namespace tovi
