#pragma once
// One thread of its own that runs pieces of work strictly in the order they were handed over:
// the calls on one network session. A session's calls come a few hundred microseconds apart
// while a mail is relayed, so the thread waits a moment without sleeping after each piece;
// waking a sleeping thread would cost more than a near server's answer. The thread starts with
// the first piece and ends once closed and idle, so a piece that outlives its caller is safe.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace tovi {

class SerialWorker : public std::enable_shared_from_this<SerialWorker> {
 public:
  // `spin`: how long the thread watches for its next piece before it sleeps.
  explicit SerialWorker(std::chrono::microseconds spin) : spin_(spin) {}

  // Queues `work`; `finished` runs on the worker right after it.
  void Run(std::function<void()> work, std::function<void()> finished);
  // Nothing more is taken; what is queued still runs, then the thread ends.
  void Close();

 private:
  struct Job {
    std::function<void()> work;
    std::function<void()> finished;
  };
  void Serve();
  // The next piece, waiting for one; false once closed and nothing is left.
  bool Take(Job& job);

  const std::chrono::microseconds spin_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::atomic<int> queued_{0};         // jobs_.size(), read without the lock while spinning
  std::atomic<bool> spinning_{false};  // the thread watches queued_ before it sleeps
  bool started_ = false;
  bool closed_ = false;
};

}  // namespace tovi
