/*
 * Decides at each minute tick which schedules are due. Tick stores the last two tick times and
 * recomputes the interval flags from the running minutes; IsDue then reads that state without
 * changing it, so its answers hold until the next Tick. Interval schedules are looked up in the
 * flags, clock-time schedules in the span between the two ticks.
 */
#include "commands/scheduler.h"

#include <ctime>
#include <optional>

#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

std::tm LocalTime(ScheduleClock::WallTime when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "HH:MM" as hours and minutes; nullopt for any other text.
std::optional<std::pair<int, int>> ParseClockText(std::string_view time) {
  // Checks the shape only, not the range of hours or minutes; IntervalDue bounds its hours itself.
  if (time.size() != 5 || time[2] != ':' || !IsDigit(time[0]) || !IsDigit(time[1]) ||
      !IsDigit(time[3]) || !IsDigit(time[4])) {
    return std::nullopt;
  }
  return std::make_pair((time[0] - '0') * 10 + (time[1] - '0'),
                        (time[3] - '0') * 10 + (time[4] - '0'));
}

const char* TodaysCharacter(const std::tm& local) {
  static const char* const kBySundayFirst[] = {"日", "月", "火", "水", "木", "金", "土"};
  return kBySundayFirst[local.tm_wday];
}

}  // namespace

ScheduleClock::ScheduleClock() {
  // Slot 0 stays unused, because the half-hour flag needs no countdown.
  for (int n = 1; n < 24; ++n) countdowns_[n] = n;
}

void ScheduleClock::Tick(WallTime now, const RunningTime& running) {
  previous_tick_ = current_tick_;
  current_tick_ = now;
  flags_.fill(false);
  if (running.minutes() == 0 || running.minutes() == 30) flags_[0] = true;
  // Countdowns move on full running hours only. For n = 2 the first such tick leaves 1, the second
  // reaches 0, sets flags_[2] for this one tick and restarts at 2.
  if (running.minutes() != 0) return;
  for (int n = 1; n < 24; ++n) {
    if (--countdowns_[n] == 0) {
      flags_[n] = true;
      countdowns_[n] = n;
    }
  }
}

bool ScheduleClock::IsDue(std::string_view start_condition, std::string_view time,
                          std::string_view days) const {
  // The weekday limits interval schedules as well as clock times, and it is the weekday of the
  // current tick.
  if (days != Sjis("毎日") &&
      SjisFind(days, Sjis(TodaysCharacter(LocalTime(current_tick_)))) == std::string::npos) {
    return false;
  }
  if (start_condition == Sjis("一定間隔")) return IntervalDue(time);
  if (start_condition == Sjis("指定時間")) return ClockDue(time);
  return false;
}

bool ScheduleClock::IntervalDue(std::string_view time) const {
  // Tested before parsing, because the hour check below refuses hour 0.
  if (time == "00:30") return flags_[0];
  const auto clock = ParseClockText(time);
  if (!clock || clock->second != 0 || clock->first < 1 || clock->first > 23) return false;
  return flags_[clock->first];
}

bool ScheduleClock::ClockDue(std::string_view time) const {
  const auto clock = ParseClockText(time);
  if (!clock) return false;
  std::tm scheduled = LocalTime(current_tick_);
  scheduled.tm_hour = clock->first;
  scheduled.tm_min = clock->second;
  scheduled.tm_sec = 0;
  // Lets mktime work out whether summer time applies at the scheduled moment instead of copying
  // the current tick's state.
  scheduled.tm_isdst = -1;
  const WallTime moment = std::chrono::system_clock::from_time_t(std::mktime(&scheduled));
  // Half-open, so that a tick landing exactly on the moment does not run it again at the next.
  return previous_tick_ < moment && moment <= current_tick_;
}

}  // namespace tovi
