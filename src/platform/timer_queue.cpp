#include "platform/timer_queue.h"

#include <algorithm>
#include <thread>

#include "platform/spin_wait.h"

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
    auto earliest = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due <= now &&
          (earliest == timers_.end() || it->second.due < earliest->second.due)) {
        earliest = it;
      }
    }
    if (earliest == timers_.end()) return ran;
    std::function<void()> callback = earliest->second.callback;
    if (earliest->second.repeating) {
      earliest->second.due = now + earliest->second.interval;
    } else {
      timers_.erase(earliest);
    }
    callback();
    ran = true;
  }
}

void PostQueue::Push(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    work_.push_back(std::move(work));
    pending_.store(true, std::memory_order_release);
    if (wake_up_) wake_up_();
  }
  wake_.notify_all();
}

void PostQueue::SetWakeUp(std::function<void()> wake_up) {
  std::lock_guard lock(mutex_);
  wake_up_ = std::move(wake_up);
}

void PostQueue::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  work_.clear();
  pending_.store(false, std::memory_order_relaxed);
}

bool PostQueue::RunAll() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(work_);
    pending_.store(false, std::memory_order_relaxed);
  }
  for (auto& work : batch) work();
  return !batch.empty();
}

void PostQueue::WaitUntil(std::chrono::steady_clock::time_point deadline,
                          std::chrono::microseconds spin) {
  const auto spin_end = std::min(deadline, std::chrono::steady_clock::now() + spin);
  if (SpinUntil(spin_end, [this] { return pending_.load(std::memory_order_acquire); })) return;
  std::unique_lock lock(mutex_);
  wake_.wait_until(lock, deadline, [this] { return !work_.empty(); });
}

void WorkerPool::Run(std::function<void()> work, std::function<void()> finished) {
  Job job{std::move(work), std::move(finished)};
  {
    std::lock_guard lock(mutex_);
    if (idle_ > 0) {
      --idle_;
      jobs_.push_back(std::move(job));
      const int queued = queued_.fetch_add(1) + 1;
      // A spinning worker takes the piece without being woken, and waking a sleeping one costs
      // the caller a system call. Each spinner takes one piece and looks for work under the lock
      // before it sleeps, so only pieces beyond the spinners need a wake-up.
      if (queued > spinning_.load()) wake_.notify_one();
      return;
    }
  }
  std::thread([pool = shared_from_this(), job = std::move(job)]() mutable {
    pool->Serve(std::move(job));
  }).detach();
}

void WorkerPool::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  wake_.notify_all();
}

void WorkerPool::Serve(Job job) {
  for (;;) {
    job.work();
    std::function<void()> finished = std::move(job.finished);
    job = {};  // what the work captured goes now, not when the next piece comes
    {
      std::lock_guard lock(mutex_);
      ++idle_;
    }
    finished();
    spinning_.fetch_add(1);
    SpinUntil(std::chrono::steady_clock::now() + kWorkerSpin,
              [this] { return queued_.load() > 0; });
    spinning_.fetch_sub(1);
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return closed_ || !jobs_.empty(); });
    // Queued work was promised to a waiting worker, so it runs even after the pool closed.
    if (jobs_.empty()) {
      --idle_;
      return;
    }
    job = std::move(jobs_.front());
    jobs_.pop_front();
    queued_.fetch_sub(1);
  }
}

}  // namespace tovi
