#include "platform/serial_worker.h"

#include <thread>
#include <utility>

namespace tovi {

void SerialWorker::Run(std::function<void()> work, std::function<void()> finished) {
  bool start = false;
  {
    MutexLock lock(mutex_);
    jobs_.push_back({std::move(work), std::move(finished)});
    start = !std::exchange(started_, true);
  }
  if (start) {
    std::thread([self = shared_from_this()] { self->Serve(); }).detach();
  } else {
    wake_.NotifyOne();
  }
}

void SerialWorker::Close() {
  {
    MutexLock lock(mutex_);
    closed_ = true;
  }
  wake_.NotifyOne();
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
  MutexLock lock(mutex_);
  while (jobs_.empty() && !closed_) wake_.Wait(mutex_);
  if (jobs_.empty()) return false;
  job = std::move(jobs_.front());
  jobs_.pop_front();
  return true;
}

}  // namespace tovi
