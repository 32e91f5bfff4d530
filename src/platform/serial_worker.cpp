#include "platform/serial_worker.h"

#include <thread>
#include <utility>

namespace tovi {

SerialWorker::~SerialWorker() {
  // Only a worker never closed can still hold its thread; the thread holds the worker, so this
  // runs on it and the thread cannot be waited for.
  if (thread_.joinable()) thread_.detach();
}

void SerialWorker::Run(std::function<void()> work, std::function<void()> finished) {
  {
    MutexLock lock(mutex_);
    jobs_.push_back({std::move(work), std::move(finished)});
    if (!std::exchange(started_, true)) {
      busy_ = true;
      thread_ = std::thread([self = shared_from_this()] { self->Serve(); });
      return;
    }
  }
  // Rung once the lock is let go, so that the woken thread does not wait for it.
  wake_.Ring();
}

void SerialWorker::Close() {
  std::thread ending;
  bool idle = false;
  {
    MutexLock lock(mutex_);
    closed_ = true;
    idle = !busy_ && jobs_.empty();
    ending = std::move(thread_);
  }
  wake_.Ring();
  if (!ending.joinable()) return;
  if (idle && ending.get_id() != std::this_thread::get_id()) {
    ending.join();
  } else {
    ending.detach();
  }
}

void SerialWorker::Serve() {
  Job job;
  while (Take(job)) {
    job.work();
    std::function<void()> finished = std::move(job.finished);
    job = {};  // what the work captured goes now, not when the next piece comes
    {
      // From here on the thread only tells of the piece and ends or takes the next, so a close
      // that comes once the caller heard may wait for it.
      MutexLock lock(mutex_);
      busy_ = false;
    }
    finished();
  }
}

bool SerialWorker::Take(Job& job) {
  for (;;) {
    const Doorbell::Ticket ticket = wake_.TakeTicket();
    {
      MutexLock lock(mutex_);
      if (!jobs_.empty()) {
        job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        return true;
      }
      if (closed_) return false;
    }
    wake_.Wait(ticket);
  }
}

}  // namespace tovi
