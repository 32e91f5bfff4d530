/*
 * Keeps timers in a map searched by due time, and hands work posted from other threads to the loop
 * through a locked deque. An atomic count mirrors the deque's size, so RunAll and WaitUntil can
 * look without the lock; whoever changes the deque stores the count under that same lock. Both
 * pushes go through Queue, whose result says whether to ring the doorbell once the lock is
 * released.
 */
#include "platform/timer_queue.h"

#include <utility>

namespace tovi {

EventLoop::TimerId TimerQueue::Add(TimePoint now, Milliseconds interval, bool repeating,
                                   std::function<void()> callback) {
  EventLoop::TimerId id = next_id_++;
  timers_[id] = Entry{now + interval, interval, repeating, std::move(callback)};
  return id;
}

void TimerQueue::Remove(EventLoop::TimerId id) { timers_.erase(id); }

std::optional<TimerQueue::TimePoint> TimerQueue::NextDue() const {
  std::optional<TimePoint> next;
  for (const auto& [id, entry] : timers_) {
    if (!next || entry.due < *next) next = entry.due;
  }
  return next;
}

bool TimerQueue::RunDue(TimePoint now) {
  bool ran = false;
  for (;;) {
    // Searched afresh after each callback, since a callback may add or remove timers and no
    // iterator may be kept across it.
    auto earliest = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due <= now &&
          (earliest == timers_.end() || it->second.due < earliest->second.due)) {
        earliest = it;
      }
    }
    if (earliest == timers_.end()) return ran;
    // A copy, because the entry may be erased just below, or by the callback removing its own
    // timer.
    std::function<void()> callback = earliest->second.callback;
    if (earliest->second.repeating) {
      // Counted from `now`, not from the old due time, so missed periods are skipped: due at 100
      // with interval 50 and run at 230, the next tick is at 280.
      earliest->second.due = now + earliest->second.interval;
    } else {
      timers_.erase(earliest);
    }
    callback();
    ran = true;
  }
}

bool PostQueue::Queue(std::function<void()> work, const std::atomic<bool>* wakes) {
  MutexLock lock(mutex_);
  if (closed_) return false;
  work_.push_back(std::move(work));
  queued_.store(work_.size());
  // The work stays queued here; false only withholds the wake-up.
  if (wakes && !wakes->load()) return false;
  if (wake_up_) wake_up_();
  return true;
}

void PostQueue::Push(std::function<void()> work) {
  if (Queue(std::move(work), nullptr)) wake_.Ring();
}

void PostQueue::PushCompletion(std::function<void()> work, const std::atomic<bool>& wakes) {
  if (Queue(std::move(work), &wakes)) wake_.Ring();
}

void PostQueue::SetWakeUp(std::function<void()> wake_up) {
  MutexLock lock(mutex_);
  wake_up_ = std::move(wake_up);
}

void PostQueue::Close() {
  MutexLock lock(mutex_);
  closed_ = true;
  work_.clear();
  queued_.store(0);
}

bool PostQueue::RunAll() {
  // Work pushed just after this look runs at the next one.
  if (queued_.load() == 0) return false;
  std::deque<std::function<void()>> batch;
  {
    MutexLock lock(mutex_);
    // Taking the whole batch lets work run without the lock and push more, which waits for the
    // next RunAll.
    batch.swap(work_);
    queued_.store(0);
  }
  for (auto& work : batch) work();
  return !batch.empty();
}

void PostQueue::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // The ticket first: work queued after the look below rings after it.
    const Doorbell::Ticket ticket = wake_.TakeTicket();
    if (queued_.load() != 0 || !wake_.WaitUntil(ticket, deadline)) return;
  }
}

}  // namespace tovi
