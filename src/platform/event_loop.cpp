#include "platform/event_loop.h"

#include "platform/serial_worker.h"
#include "platform/timer_queue.h"
#include "platform/worker_pool.h"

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

std::function<void()> EventLoop::Completion(std::shared_ptr<std::atomic<bool>> finished) {
  // The worker holds the queue, not the loop: the loop may be gone by the time it finishes.
  // Posting (rather than setting the flag from the worker) wakes a loop that sleeps until the
  // next timer, and keeps the bookkeeping on the state thread.
  return [this, queue = posted_, finished = std::move(finished)] {
    queue->Push([this, finished] {
      finished->store(true);
      BackgroundWorkFinished();
    });
  };
}

EventLoop::BackgroundCall EventLoop::StartInBackground(std::function<void()> work) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  BackgroundWorkStarted();
  workers_->Run(std::move(work), Completion(finished));
  return finished;
}

EventLoop::Lane::Lane(EventLoop& loop) : loop_(loop), worker_(std::make_shared<SerialWorker>()) {}

EventLoop::Lane::~Lane() { worker_->Close(); }

EventLoop::BackgroundCall EventLoop::Lane::Start(std::function<void()> work) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  loop_.BackgroundWorkStarted();
  worker_->Run(std::move(work), loop_.Completion(finished));
  return finished;
}

bool EventLoop::Await(const BackgroundCall& call, Milliseconds limit) {
  return PumpUntil([&call] { return call->load(); }, limit);
}

}  // namespace tovi
