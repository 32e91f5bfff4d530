#pragma once
// The event loop in real time, for `tovi run` and the command-line tools.

#include <atomic>

#include "platform/event_loop.h"
#include "platform/timer_queue.h"

namespace tovi {

class SystemEventLoop : public EventLoop {
 public:
  TimerId StartTimer(Milliseconds interval, bool repeating,
                     std::function<void()> callback) override;
  void StopTimer(TimerId id) override;
  void ProcessPending() override;
  bool PumpUntil(const std::function<bool()>& done, Milliseconds limit) override;
  Clock::time_point Now() const override;
  std::chrono::system_clock::time_point WallNow() const override;

  // Async-signal-safe: asks every pump to give up at its next wake-up (SIGINT/SIGTERM).
  void Interrupt() { interrupted_.store(true); }
  bool interrupted() const { return interrupted_.load(); }

 private:
  TimerQueue timers_;
  std::atomic<bool> interrupted_{false};
};

}  // namespace tovi
