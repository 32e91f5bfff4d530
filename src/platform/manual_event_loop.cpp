/*
 * Runs timers and posted work against a clock that stands still until PumpUntil or AdvanceBy moves
 * it. Both alternate RunNow with a jump to the next due timer, so callbacks run at their own due
 * time. PumpUntil also waits in real time while background work is in flight.
 */
#include "platform/manual_event_loop.h"

#include <algorithm>

namespace tovi {

ManualEventLoop::ManualEventLoop(std::chrono::system_clock::time_point wall_start)
    : wall_start_(wall_start) {}

EventLoop::TimerId ManualEventLoop::StartTimer(Milliseconds interval, bool repeating,
                                               std::function<void()> callback) {
  return timers_.Add(now_, interval, repeating, std::move(callback));
}

void ManualEventLoop::StopTimer(TimerId id) { timers_.Remove(id); }

void ManualEventLoop::RunNow() {
  posted().RunAll();
  timers_.RunDue(now_);
}

void ManualEventLoop::ProcessPending() { RunNow(); }

bool ManualEventLoop::PumpUntil(const std::function<bool()>& done, Milliseconds limit) {
  const auto deadline = now_ + limit;
  for (;;) {
    if (done()) return true;
    RunNow();
    if (done()) return true;
    if (in_flight_ > 0) {
      // Completions arrive in real time, hence steady_clock; after the grace, virtual time moves
      // on even with work unfinished.
      auto real_deadline = std::chrono::steady_clock::now() + background_grace_;
      while (in_flight_ > 0 && !done() && std::chrono::steady_clock::now() < real_deadline) {
        posted().WaitUntil(real_deadline);
        posted().RunAll();
      }
      if (done()) return true;
    }
    if (now_ >= deadline) return false;
    auto next = timers_.NextDue();
    // Clamping keeps the clock from running back or past the deadline. With a limit of 1000 ms and
    // the next timer at 3000, it stops at 1000 and runs one last round before returning false.
    now_ = next ? std::clamp(*next, now_, deadline) : deadline;
  }
}

std::chrono::system_clock::time_point ManualEventLoop::WallNow() const {
  return wall_start_ +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(now_.time_since_epoch());
}

void ManualEventLoop::AdvanceBy(Milliseconds span) {
  const auto target = now_ + span;
  for (;;) {
    RunNow();
    auto next = timers_.NextDue();
    if (!next || *next > target) break;
    now_ = std::max(now_, *next);
  }
  now_ = target;
  RunNow();
}

}  // namespace tovi
