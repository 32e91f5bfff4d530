#pragma once
// The event loop in real time, for `tovi run` and the command-line tools.

#include <atomic>
#include <functional>
#include <optional>

#include "platform/event_loop.h"
#include "platform/socket_waiter.h"
#include "platform/timer_queue.h"

namespace tovi {

class SystemEventLoop : public EventLoop, private SocketWaiter {
 public:
  TimerId StartTimer(Milliseconds interval, bool repeating,
                     std::function<void()> callback) override;
  void StopTimer(TimerId id) override;
  void ProcessPending() override;
  bool PumpUntil(const std::function<bool()>& done, Milliseconds limit) override;
  // Waits in poll(2) on the socket, running the timers as they fall due and the posted work
  // between slices of at most a tenth of a second; given up at an interrupt.
  SocketWaiter* socket_waiter() override { return this; }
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
  int PollSocket(int socket, short events, Milliseconds timeout) override;
  // When a wait that began earlier and ends at `deadline` is to wake from a sleep starting
  // `now`: at the next timer, an interrupt slice, or when what is held is to go out (which
  // happens here once the wait has slept long enough, `show_held_at` after its start).
  Clock::time_point WakeTime(Clock::time_point now, Clock::time_point deadline,
                             std::optional<Clock::time_point>& show_held_at);

  TimerQueue timers_;
  std::function<void()> before_sleep_;
  std::atomic<bool> interrupted_{false};
};

}  // namespace tovi
