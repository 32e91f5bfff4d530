#include "platform/system_event_loop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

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

EventLoop::Clock::time_point SystemEventLoop::WakeTime(
    Clock::time_point now, Clock::time_point deadline,
    std::optional<Clock::time_point>& show_held_at) {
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
  return wake;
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
    posted().WaitUntil(WakeTime(now, deadline, show_held_at));
  }
}

int SystemEventLoop::PollSocket(int socket, short events, Milliseconds timeout) {
  const auto deadline = Now() + timeout;
  std::optional<Clock::time_point> show_held_at;
  for (;;) {
    posted().RunAll();
    timers_.RunDue(Now());
    if (interrupted()) return -1;
    const auto now = Now();
    // Rounded up: a wait cut to whole milliseconds short of a timer would wake before it.
    const auto sleep = std::chrono::ceil<Milliseconds>(
        std::max(WakeTime(now, deadline, show_held_at) - now, Clock::duration::zero()));
    pollfd watched{socket, events, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(sleep.count()));
    if (ready < 0 && errno != EINTR) return -1;
    if (ready > 0) return ready;
    if (Now() >= deadline) return 0;
  }
}

EventLoop::Clock::time_point SystemEventLoop::Now() const { return Clock::now(); }

std::chrono::system_clock::time_point SystemEventLoop::WallNow() const {
  return std::chrono::system_clock::now();
}

}  // namespace tovi
