#pragma once
// The event loop in virtual time, for tests: time moves only when a pump waits or the test
// advances it, so a ten-second send delay or a 30-second page limit costs nothing. Work running
// in the background holds virtual time still (up to a real-time grace) so a fast real server
// is never overtaken by a jump of the clock.

#include <chrono>

#include "platform/event_loop.h"
#include "platform/timer_queue.h"

namespace tovi {

class ManualEventLoop : public EventLoop {
 public:
  // The wall clock starts at `wall_start` (local time as the relay sees it).
  explicit ManualEventLoop(
      std::chrono::system_clock::time_point wall_start = std::chrono::system_clock::time_point{});

  TimerId StartTimer(Milliseconds interval, bool repeating,
                     std::function<void()> callback) override;
  void StopTimer(TimerId id) override;
  void ProcessPending() override;
  bool PumpUntil(const std::function<bool()>& done, Milliseconds limit) override;
  Clock::time_point Now() const override { return now_; }
  std::chrono::system_clock::time_point WallNow() const override;

  // Moves virtual time forward, firing every timer that falls due on the way, in order.
  void AdvanceBy(Milliseconds span);
  // How long real background work may hold virtual time before the clock moves on.
  void set_background_grace(Milliseconds grace) { background_grace_ = grace; }

 protected:
  void BackgroundWorkStarted() override { ++in_flight_; }
  void BackgroundWorkFinished() override { --in_flight_; }
  bool WakesOnEveryCompletion() const override { return true; }

 private:
  // Fires due timers and posted work at the current virtual time.
  void RunNow();

  TimerQueue timers_;
  Clock::time_point now_{};
  std::chrono::system_clock::time_point wall_start_;
  Milliseconds background_grace_{5000};
  int in_flight_ = 0;
};

}  // namespace tovi
