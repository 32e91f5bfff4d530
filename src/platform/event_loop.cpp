#include "platform/event_loop.h"

#include <atomic>
#include <thread>

namespace tovi {

bool EventLoop::RunInBackground(std::function<void()> work, Milliseconds limit) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  BackgroundWorkStarted();
  std::thread([this, finished, work = std::move(work)] {
    work();
    // Posting (rather than setting the flag here) wakes a loop that sleeps until the next
    // timer, and keeps the bookkeeping on the state thread.
    Post([this, finished] {
      finished->store(true);
      BackgroundWorkFinished();
    });
  }).detach();
  return PumpUntil([&finished] { return finished->load(); }, limit);
}

}  // namespace tovi
