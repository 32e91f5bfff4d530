/*
 * Lends each background call a worker of its own from a locked list of idle ones, the last
 * returned going out first. Run's completion hands the worker back through GiveBack, which keeps
 * it or, after Close, closes it.
 */
#include "platform/worker_pool.h"

#include <utility>

#include "platform/serial_worker.h"

namespace tovi {

void WorkerPool::Run(std::function<void()> work, std::function<void()> finished) {
  std::shared_ptr<SerialWorker> worker = TakeIdle();
  if (!worker) worker = std::make_shared<SerialWorker>();
  // The worker's only piece holds the worker until it is handed back.
  worker->Run(std::move(work),
              [pool = shared_from_this(), worker, finished = std::move(finished)]() mutable {
                // Moving the pointer out, which needs the mutable lambda, ends this piece's hold
                // on the worker that runs it.
                pool->GiveBack(std::move(worker));
                finished();
              });
}

void WorkerPool::Close() {
  std::vector<std::shared_ptr<SerialWorker>> idle;
  {
    MutexLock lock(mutex_);
    closed_ = true;
    idle.swap(idle_);
  }
  // Outside the lock, so workers being given back need not wait for these to close.
  for (const auto& worker : idle) worker->Close();
}

std::shared_ptr<SerialWorker> WorkerPool::TakeIdle() {
  MutexLock lock(mutex_);
  if (idle_.empty()) return nullptr;
  std::shared_ptr<SerialWorker> worker = std::move(idle_.back());
  idle_.pop_back();
  return worker;
}

void WorkerPool::GiveBack(std::shared_ptr<SerialWorker> worker) {
  {
    MutexLock lock(mutex_);
    if (!closed_) {
      idle_.push_back(std::move(worker));
      return;
    }
  }
  worker->Close();
}

}  // namespace tovi
