#include "platform/event_loop.h"

#include <atomic>
#include <thread>

#include "platform/timer_queue.h"

namespace tovi {

EventLoop::EventLoop() : posted_(std::make_shared<PostQueue>()) {}

EventLoop::~EventLoop() { posted_->Close(); }

void EventLoop::Post(std::function<void()> work) { posted_->Push(std::move(work)); }

bool EventLoop::RunInBackground(std::function<void()> work, Milliseconds limit) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  BackgroundWorkStarted();
  // The worker holds the queue, not the loop: the loop may be gone by the time it finishes.
  std::thread([this, queue = posted_, finished, work = std::move(work)] {
    work();
    // Posting (rather than setting the flag here) wakes a loop that sleeps until the next
    // timer, and keeps the bookkeeping on the state thread.
    queue->Push([this, finished] {
      finished->store(true);
      BackgroundWorkFinished();
    });
  }).detach();
  return PumpUntil([&finished] { return finished->load(); }, limit);
}

}  // namespace tovi
