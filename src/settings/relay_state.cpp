/*
 * Counts relay time, carrying minutes into hours and hours into days, and writes it as text.
 */
#include "settings/relay_state.h"

#include <limits>

#include "text/sjis_literal.h"

namespace tovi {

bool RunningTime::Tick() {
  if (++minutes_ < 60) return true;
  minutes_ = 0;
  if (++hours_ < 24) return true;
  hours_ = 0;
  ++days_;
  // Reaching 2147483647 resets at once, before another increment could overflow.
  if (days_ < std::numeric_limits<std::int32_t>::max()) return true;
  days_ = 0;
  return false;
}

std::string RunningTime::Text() const {
  return std::to_string(days_) + Sjis("日") + std::to_string(hours_) + Sjis("時間") +
         std::to_string(minutes_) + Sjis("分");
}

}  // namespace tovi
