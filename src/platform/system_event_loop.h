#pragma once
// The event loop in real time, for `tovi run` and the command-line tools.

#include <atomic>
#include <functional>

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

  // Runs on the state thread each time a pump is about to sleep, once it has slept a short
  // while: what was held for writing together goes out when the program waits, not for every
  // quick answer of a server.
  void set_before_sleep(std::function<void()> hook) { before_sleep_ = std::move(hook); }

  // Async-signal-safe: asks every pump to give up at its next wake-up (SIGINT/SIGTERM).
  void Interrupt() { interrupted_.store(true); }
  bool interrupted() const { return interrupted_.load(); }

 private:
  TimerQueue timers_;
  std::function<void()> before_sleep_;
  std::atomic<bool> interrupted_{false};
};

}  // namespace tovi
