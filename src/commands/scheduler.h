#pragma once
// When scheduled scripts and favorites are due: the interval flags the minute tick computes
// from the running time (not the clock), their countdowns, and the two tick times that
// bracket a clock-time schedule.

#include <array>
#include <chrono>
#include <string_view>

#include "settings/relay_state.h"

namespace tovi {

class ScheduleClock {
 public:
  using WallTime = std::chrono::system_clock::time_point;

  // Countdown N starts at N when the program starts; they are never reset afterwards.
  ScheduleClock();

  // Starting the relay: the current tick time becomes the start time, so a clock time that
  // passed while the relay was stopped is not made up for.
  void RelayStarted(WallTime start) { current_tick_ = start; }
  // One minute tick, after the running time advanced: shifts the tick times and computes the
  // interval flags from the running minutes.
  void Tick(WallTime now, const RunningTime& running);

  // Whether a schedule (start condition, time, days texts, Shift_JIS) is due at this tick.
  bool IsDue(std::string_view start_condition, std::string_view time, std::string_view days) const;

 private:
  bool IntervalDue(std::string_view time) const;
  bool ClockDue(std::string_view time) const;

  std::array<bool, 24> flags_{};      // [0] the 30-minute flag, [N] every N running hours
  std::array<int, 24> countdowns_{};  // [N] running hours until flag N is set again
  WallTime previous_tick_{};
  WallTime current_tick_{};
};

}  // namespace tovi
