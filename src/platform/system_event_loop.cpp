#include "platform/system_event_loop.h"

#include <algorithm>
#include <optional>

namespace tovi {
namespace {
// A signal handler cannot notify a condition variable, so waits are cut into slices this long
// to notice an interrupt.
constexpr Milliseconds kInterruptSlice{100};
// What is held for writing together waits through a pump's first stretch of sleep this long: a
// mail's answer from a near server comes well within it, so the mail's monitor lines go out in
// one write, while a slower wait still shows them almost at once.
constexpr Milliseconds kHoldThroughShortWaits{20};
}  // namespace

EventLoop::TimerId SystemEventLoop::StartTimer(Milliseconds interval, bool repeating,
                                               std::function<void()> callback) {
  return timers_.Add(Now(), interval, repeating, std::move(callback));
}

void SystemEventLoop::StopTimer(TimerId id) { timers_.Remove(id); }

void SystemEventLoop::ProcessPending() {
  posted().RunAll();
  timers_.RunDue(Now());
}

bool SystemEventLoop::PumpUntil(const std::function<bool()>& done, Milliseconds limit) {
  const auto deadline = Now() + limit;
  std::optional<Clock::time_point> show_held_at;
  for (;;) {
    if (done()) return true;
    posted().RunAll();
    if (done()) return true;
    timers_.RunDue(Now());
    if (done()) return true;
    auto now = Now();
    if (now >= deadline || interrupted()) return false;
    auto wake = std::min(deadline, now + kInterruptSlice);
    if (auto next = timers_.NextDue()) wake = std::min(wake, *next);
    if (before_sleep_) {
      if (!show_held_at) show_held_at = now + kHoldThroughShortWaits;
      if (now >= *show_held_at) {
        before_sleep_();
      } else {
        wake = std::min(wake, *show_held_at);
      }
    }
    posted().WaitUntil(wake);
  }
}

EventLoop::Clock::time_point SystemEventLoop::Now() const { return Clock::now(); }

std::chrono::system_clock::time_point SystemEventLoop::WallNow() const {
  return std::chrono::system_clock::now();
}

}  // namespace tovi
