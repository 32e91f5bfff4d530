#pragma once
// A timer with an interval and an enabled switch, as the relay's timers are described: changing
// the interval of an enabled timer restarts its period, disabling it cancels a pending tick, and
// an interval of zero (an empty or unreadable receive interval) means no ticks at all.

#include <functional>

#include "platform/event_loop.h"

namespace tovi {

class Timer {
 public:
  Timer(EventLoop& loop, std::function<void()> on_tick);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void SetInterval(Milliseconds interval);
  Milliseconds interval() const { return interval_; }

  void SetEnabled(bool enabled);
  bool enabled() const { return enabled_; }

 private:
  void Arm();
  void Disarm();

  EventLoop& loop_;
  std::function<void()> on_tick_;
  Milliseconds interval_{1000};
  bool enabled_ = false;
  EventLoop::TimerId id_ = 0;  // 0: not armed
};

}  // namespace tovi
