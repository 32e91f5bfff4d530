#include "platform/event_loop.h"

#include "platform/timer_queue.h"

namespace tovi {

EventLoop::EventLoop()
    : posted_(std::make_shared<PostQueue>()), workers_(std::make_shared<WorkerPool>()) {}

EventLoop::~EventLoop() {
  posted_->Close();
  workers_->Close();
}

void EventLoop::Post(std::function<void()> work) { posted_->Push(std::move(work)); }

bool EventLoop::RunInBackground(std::function<void()> work, Milliseconds limit) {
  return Await(StartInBackground(std::move(work)), limit);
}

EventLoop::BackgroundCall EventLoop::StartInBackground(std::function<void()> work) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  BackgroundWorkStarted();
  // The worker holds the queue, not the loop: the loop may be gone by the time it finishes.
  // Posting (rather than setting the flag from the worker) wakes a loop that sleeps until the
  // next timer, and keeps the bookkeeping on the state thread.
  workers_->Run(std::move(work), [this, queue = posted_, finished] {
    queue->Push([this, finished] {
      finished->store(true);
      BackgroundWorkFinished();
    });
  });
  return finished;
}

bool EventLoop::Await(const BackgroundCall& call, Milliseconds limit) {
  return PumpUntil([&call] { return call->load(); }, limit);
}

}  // namespace tovi
