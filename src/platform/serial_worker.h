#pragma once
// One thread of its own that runs pieces of work strictly in the order they were handed over:
// the calls on one network session, or one background call after another in the worker pool.
// The thread sleeps on a doorbell while it has nothing to do. It starts with the first
// piece and ends once closed and idle; it holds the worker while it runs, so a piece that
// outlives the worker's owner is safe.
//
// Closing an idle worker waits for its thread to end: the end runs the thread's own clean-up in
// the libraries (OpenSSL's error state of the connection it served), which must not meet the
// program's exit cleaning those libraries up. A worker still inside a piece is left to finish on
// its own, so that a server that never answers cannot hold the exit up.

#include <deque>
#include <functional>
#include <memory>
#include <thread>

#include "platform/doorbell.h"
#include "platform/mutex.h"

namespace tovi {

class SerialWorker : public std::enable_shared_from_this<SerialWorker> {
 public:
  // Queues `work`; `finished` runs on the worker right after it, once what `work` captured is
  // gone.
  void Run(std::function<void()> work, std::function<void()> finished) EXCLUDES(mutex_);
  SerialWorker() = default;
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // Nothing more is taken; what is queued still runs, then the thread ends.
  void Close() EXCLUDES(mutex_);

 private:
  struct Job {
    std::function<void()> work;
    std::function<void()> finished;
  };
  void Serve();
  // The next piece, waiting for one; false once closed and nothing is left.
  bool Take(Job& job) EXCLUDES(mutex_);

  Mutex mutex_;
  Doorbell wake_;  // a piece was queued, or the worker closed
  std::deque<Job> jobs_ GUARDED_BY(mutex_);
  std::thread thread_ GUARDED_BY(mutex_);  // until closed
  bool started_ GUARDED_BY(mutex_) = false;
  bool busy_ GUARDED_BY(mutex_) = false;  // inside a piece (from its start to its captures gone)
  bool closed_ GUARDED_BY(mutex_) = false;
};

}  // namespace tovi
