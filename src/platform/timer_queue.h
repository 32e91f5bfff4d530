#pragma once
// The timer and posted-work bookkeeping shared by the event loops; the loops differ only in how
// time passes (real or virtual) and how they wait.

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>

#include "platform/doorbell.h"
#include "platform/event_loop.h"
#include "platform/mutex.h"

namespace tovi {

class TimerQueue {
 public:
  using TimePoint = EventLoop::Clock::time_point;

  EventLoop::TimerId Add(TimePoint now, Milliseconds interval, bool repeating,
                         std::function<void()> callback);
  void Remove(EventLoop::TimerId id);
  std::optional<TimePoint> NextDue() const;
  // Runs every timer due at `now`, earliest first. A timer is rescheduled (or dropped, when it
  // is one-shot) before its callback runs, so a callback that pumps the loop re-enters cleanly.
  // Returns true when a timer ran.
  bool RunDue(TimePoint now);

 private:
  struct Entry {
    TimePoint due;
    Milliseconds interval;
    bool repeating;
    std::function<void()> callback;
  };
  std::map<EventLoop::TimerId, Entry> timers_;
  EventLoop::TimerId next_id_ = 1;
};

// Work posted from any thread, run on the state thread. Shared with the workers, so a worker
// that outlives its loop (abandoned at its limit, finishing at program exit) posts into a closed
// queue instead of freed memory.
class PostQueue {
 public:
  // Dropped once the queue is closed.
  void Push(std::function<void()> work) EXCLUDES(mutex_);
  // The same, waking the waiting loop only when `wakes` holds (read under the lock, so a loop
  // that sets it before it looks at the queue either finds the work or is woken by it).
  void PushCompletion(std::function<void()> work, const std::atomic<bool>& wakes) EXCLUDES(mutex_);
  void Close() EXCLUDES(mutex_);
  // Called (from the pushing thread, under the queue's lock) after each push: a loop that
  // waits in another library's dispatcher rather than in WaitUntil is woken through it.
  void SetWakeUp(std::function<void()> wake_up) EXCLUDES(mutex_);
  // Runs what was queued; returns true when something ran.
  bool RunAll() EXCLUDES(mutex_);
  // Blocks until work is queued or `deadline` passes (real time).
  void WaitUntil(std::chrono::steady_clock::time_point deadline) EXCLUDES(mutex_);

 private:
  // Queues `work`; true when it was taken and the loop is to be woken (always, without `wakes`).
  bool Queue(std::function<void()> work, const std::atomic<bool>* wakes) EXCLUDES(mutex_);

  Mutex mutex_;
  Doorbell wake_;  // work was queued
  std::deque<std::function<void()>> work_ GUARDED_BY(mutex_);
  // How much work is queued, readable without the lock: a look at an empty queue, which the
  // script interpreter takes between blocks, then costs one load.
  std::atomic<std::size_t> queued_{0};
  std::function<void()> wake_up_ GUARDED_BY(mutex_);
  bool closed_ GUARDED_BY(mutex_) = false;
};

}  // namespace tovi
