#pragma once
// The timer and posted-work bookkeeping shared by the event loops; the loops differ only in how
// time passes (real or virtual) and how they wait.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/event_loop.h"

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
  void Push(std::function<void()> work);
  void Close();
  // Called (from the pushing thread, under the queue's lock) after each push: a loop that
  // waits in another library's dispatcher rather than in WaitUntil is woken through it.
  void SetWakeUp(std::function<void()> wake_up);
  // Runs what was queued; returns true when something ran.
  bool RunAll();
  // Blocks until work is queued or `deadline` passes (real time). For the first `spin` it
  // watches the queue without sleeping: an answer expected within microseconds then costs no
  // wake-up of a sleeping thread, which is dearer than a near server's whole round trip.
  void WaitUntil(std::chrono::steady_clock::time_point deadline,
                 std::chrono::microseconds spin = std::chrono::microseconds::zero());

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  std::function<void()> wake_up_;
  std::atomic<bool> pending_{false};  // work_ is not empty; read without the lock while spinning
  bool closed_ = false;
};

// The threads behind EventLoop::RunInBackground. A relay makes a few network calls per mail, and
// starting a thread for each cost more than the call itself on a near server, so a worker that
// finishes waits for the next piece of work. A new worker starts only when none is idle (an
// abandoned call still running, or a call started from inside another's pump), so a slow call
// never holds up the next one. Workers share the pool, so one outliving its loop is safe.
class WorkerPool : public std::enable_shared_from_this<WorkerPool> {
 public:
  // Starts `work` on an idle worker, or on a new one. `finished` runs on the worker after the
  // worker is counted idle again, so a caller woken by it finds the worker ready for more.
  void Run(std::function<void()> work, std::function<void()> finished);
  // Idle workers end now, busy ones when their work is done.
  void Close();

 private:
  struct Job {
    std::function<void()> work;
    std::function<void()> finished;
  };
  void Serve(Job job);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::atomic<int> queued_{0};    // jobs_.size(), read without the lock while spinning
  std::atomic<int> spinning_{0};  // workers watching queued_ before they sleep
  // Workers waiting for work, less those already promised a queued piece.
  int idle_ = 0;
  bool closed_ = false;
};

}  // namespace tovi
