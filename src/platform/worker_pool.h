#pragma once
// The threads behind EventLoop::RunInBackground: serial workers kept for reuse. A relay makes a
// few background calls per page or transfer, and starting a thread for each costs more than the
// call itself on a near server, so a worker that finishes waits (asleep) for the next call. A
// call gets an idle worker, or a new one when none is idle (an abandoned call still running, or
// a call started from inside another's pump), so a slow call never holds up the next one.
//
// Ownership: the pool owns its idle workers; a busy worker is owned by its own thread, which
// hands it back to the pool when its call is done. Workers share the pool, so one outliving its
// loop is safe.

#include <functional>
#include <memory>
#include <vector>

#include "platform/mutex.h"

namespace tovi {

class SerialWorker;

class WorkerPool : public std::enable_shared_from_this<WorkerPool> {
 public:
  // Starts `work` on an idle worker, or on a new one. `finished` runs on the worker after the
  // worker is idle again, so a caller woken by it finds the worker ready for more.
  void Run(std::function<void()> work, std::function<void()> finished) EXCLUDES(mutex_);
  // Idle workers end now, busy ones when their work is done.
  void Close() EXCLUDES(mutex_);

 private:
  std::shared_ptr<SerialWorker> TakeIdle() EXCLUDES(mutex_);
  void GiveBack(std::shared_ptr<SerialWorker> worker) EXCLUDES(mutex_);

  Mutex mutex_;
  std::vector<std::shared_ptr<SerialWorker>> idle_ GUARDED_BY(mutex_);
  bool closed_ GUARDED_BY(mutex_) = false;
};

}  // namespace tovi
