#include "platform/timer.h"

namespace tovi {

Timer::Timer(EventLoop& loop, std::function<void()> on_tick)
    : loop_(loop), on_tick_(std::move(on_tick)) {}

Timer::~Timer() { Disarm(); }

void Timer::SetInterval(Milliseconds interval) {
  if (interval == interval_) return;
  interval_ = interval;
  if (enabled_) {
    Disarm();
    Arm();
  }
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (enabled) {
    Arm();
  } else {
    Disarm();
  }
}

void Timer::Arm() {
  // A timer with no interval never ticks (rather than spinning), as a zero-interval window
  // timer does.
  if (interval_.count() <= 0) return;
  id_ = loop_.StartTimer(interval_, true, [this] { on_tick_(); });
}

void Timer::Disarm() {
  if (id_ != 0) loop_.StopTimer(id_);
  id_ = 0;
}

}  // namespace tovi
