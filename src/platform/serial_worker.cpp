#include "platform/serial_worker.h"

#include <thread>
#include <utility>

#include "platform/spin_wait.h"

namespace tovi {

void SerialWorker::Run(std::function<void()> work, std::function<void()> finished) {
  bool start = false;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(work), std::move(finished)});
    queued_.fetch_add(1);
    start = !std::exchange(started_, true);
  }
  if (start) {
    std::thread([self = shared_from_this()] { self->Serve(); }).detach();
  } else if (!spinning_.load()) {
    // A spinning thread finds the piece itself, and looks under the lock before it sleeps.
    wake_.notify_one();
  }
}

void SerialWorker::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  wake_.notify_one();
}

void SerialWorker::Serve() {
  Job job;
  while (Take(job)) {
    job.work();
    std::function<void()> finished = std::move(job.finished);
    job = {};  // what the work captured goes now, not when the next piece comes
    finished();
  }
}

bool SerialWorker::Take(Job& job) {
  spinning_.store(true);
  SpinUntil(std::chrono::steady_clock::now() + spin_, [this] { return queued_.load() > 0; });
  spinning_.store(false);
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return closed_ || !jobs_.empty(); });
  if (jobs_.empty()) return false;
  job = std::move(jobs_.front());
  jobs_.pop_front();
  queued_.fetch_sub(1);
  return true;
}

}  // namespace tovi
