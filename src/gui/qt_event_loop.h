#pragma once
// The event loop of the desktop window: the core's timers and posted work run inside Qt's own
// dispatcher, and every wait the core pumps (send delay, page loads, network calls) keeps
// handling the window's input and painting, so the window never freezes.

#include <QObject>
#include <QTimer>

#include "platform/event_loop.h"
#include "platform/timer_queue.h"

namespace tovi::gui {

class QtEventLoop : public EventLoop {
 public:
  QtEventLoop();
  ~QtEventLoop() override;

  TimerId StartTimer(Milliseconds interval, bool repeating,
                     std::function<void()> callback) override;
  void StopTimer(TimerId id) override;
  void ProcessPending() override;
  bool PumpUntil(const std::function<bool()>& done, Milliseconds limit) override;
  Clock::time_point Now() const override;
  std::chrono::system_clock::time_point WallNow() const override;

 protected:
  void BackgroundWorkStarted() override { ++in_flight_; }
  void BackgroundWorkFinished() override { --in_flight_; }

 private:
  void RunDueTimers();
  // Points the dispatcher's timer at the earliest core timer.
  void ArmDueTimer();
  // Blocks in Qt's dispatcher until an event arrives or `wake` passes.
  void WaitForEvents(Clock::time_point wake);

  QObject context_;    // receives the wake-ups posted by worker threads
  QTimer due_timer_;   // fires when the earliest core timer is due
  QTimer wake_timer_;  // ends a pump's wait at its deadline
  TimerQueue timers_;
  int in_flight_ = 0;  // background calls not yet finished (state thread only)
};

}  // namespace tovi::gui
