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

std::shared_ptr<EventLoop::CallState> EventLoop::NewCall() {
  auto call = std::make_shared<CallState>();
  call->wakes_.store(WakesOnEveryCompletion());
  BackgroundWorkStarted();
  return call;
}

std::function<void()> EventLoop::Completion(std::shared_ptr<CallState> call) {
  // The worker holds the queue, not the loop: the loop may be gone by the time it finishes.
  // Posting (rather than setting the flag from the worker) wakes a loop that sleeps until the
  // next timer, and keeps the bookkeeping on the state thread.
  return [this, queue = posted_, call = std::move(call)] {
    const std::atomic<bool>& wakes = call->wakes_;
    queue->PushCompletion(
        [this, call] {
          call->finished_.store(true);
          BackgroundWorkFinished();
        },
        wakes);
  };
}

EventLoop::BackgroundCall EventLoop::StartInBackground(std::function<void()> work) {
  std::shared_ptr<CallState> call = NewCall();
  workers_->Run(std::move(work), Completion(call));
  return call;
}

EventLoop::Lane::Lane(EventLoop& loop) : loop_(loop), worker_(std::make_shared<SerialWorker>()) {}

EventLoop::Lane::~Lane() { worker_->Close(); }

EventLoop::BackgroundCall EventLoop::Lane::Start(std::function<void()> work) {
  std::shared_ptr<CallState> call = loop_.NewCall();
  worker_->Run(std::move(work), loop_.Completion(call));
  return call;
}

bool EventLoop::Await(const BackgroundCall& call, Milliseconds limit) {
  // Set before the pump looks at the queue: a completion pushed before this is found there,
  // one pushed after it wakes the pump.
  call->wakes_.store(true);
  return PumpUntil([&call] { return call->finished(); }, limit);
}

}  // namespace tovi
