#pragma once
// The one loop that delivers timers and posted work on the state thread. Every wait in the relay
// (send delay, page loads, script pauses, network calls) pumps this loop through PumpUntil, or
// through its socket wait for an exchange on the state thread itself, so timer events and user
// actions re-enter exactly as the relay's flags expect.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace tovi {

class PostQueue;
class SerialWorker;
class SocketWaiter;
class WorkerPool;

using Milliseconds = std::chrono::milliseconds;

class EventLoop {
 public:
  using TimerId = int;
  using Clock = std::chrono::steady_clock;

  EventLoop();
  virtual ~EventLoop();

  // Calls `callback` on the state thread after `interval`, and again every `interval` when
  // `repeating`. Ids are never reused.
  virtual TimerId StartTimer(Milliseconds interval, bool repeating,
                             std::function<void()> callback) = 0;
  // Harmless for an id that already fired (one-shot) or was stopped.
  virtual void StopTimer(TimerId id) = 0;

  // Runs posted work and the timers that are due now, then returns.
  virtual void ProcessPending() = 0;

  // Runs timers and posted work until `done()` holds (true) or `limit` has passed (false).
  // `done` is tested before anything runs, so a condition that already holds costs nothing.
  virtual bool PumpUntil(const std::function<bool()>& done, Milliseconds limit) = 0;

  // Queues `work` to run on the state thread; the only member safe to call from other threads.
  void Post(std::function<void()> work);

  // A wait on a socket that runs this loop's timers and posted work meanwhile, for a network
  // exchange on the state thread itself; nullptr where the loop cannot wait on a socket (the
  // window's loop and the manual one): exchanges then run on a worker while the loop pumps.
  virtual SocketWaiter* socket_waiter() { return nullptr; }

  // Monotonic time of this loop (virtual time for the manual loop).
  virtual Clock::time_point Now() const = 0;
  // The local wall clock as this loop sees it (schedules, monitor time texts).
  virtual std::chrono::system_clock::time_point WallNow() const = 0;

  // Runs `work` on a worker thread while this loop pumps; true when it finished within `limit`.
  // When the limit passes first the worker is left to finish on its own and whatever it
  // produces is dropped, so `work` must own (or share) everything it touches.
  bool RunInBackground(std::function<void()> work, Milliseconds limit);

  // The same in two steps, for work that may proceed while the state thread does other things:
  // StartInBackground returns at once, and Await pumps until the work finished (true) or
  // `limit` passed. The call's flag turns true on the state thread, never on the worker.
  //
  // A call that nobody awaits yet (a retrieval ahead, a deletion) does not wake a sleeping
  // loop when it finishes: its flag turns at the loop's next wake-up or pump, so the state
  // thread, waiting on another call, is woken once for the answer it waits for instead of once
  // for every call that finished meanwhile.
  class CallState {
   public:
    bool finished() const { return finished_.load(); }

   private:
    friend class EventLoop;
    std::atomic<bool> finished_{false};
    // Whether finishing wakes the loop: set once the call is awaited (read by the worker under
    // the posted queue's lock, so a wait that begins as the call finishes is never missed).
    mutable std::atomic<bool> wakes_{false};
  };
  using BackgroundCall = std::shared_ptr<const CallState>;
  BackgroundCall StartInBackground(std::function<void()> work);
  bool Await(const BackgroundCall& call, Milliseconds limit);

  // A worker thread of its own for calls that must run one after another in the order they are
  // started (the calls on one network session). A call started while the one before it is still
  // running waits for it on the lane's thread, without holding up the state thread; the thread
  // sleeps while it has no call.
  class Lane {
   public:
    explicit Lane(EventLoop& loop);
    // The thread ends once what was started has run.
    ~Lane();
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    BackgroundCall Start(std::function<void()> work);

   private:
    EventLoop& loop_;
    std::shared_ptr<SerialWorker> worker_;
  };

 protected:
  // Work posted from other threads; the loops run it and wait on it.
  PostQueue& posted() { return *posted_; }

  // Lets the manual loop hold virtual time still while real work is in flight.
  virtual void BackgroundWorkStarted() {}
  virtual void BackgroundWorkFinished() {}
  // The manual loop waits for every call in flight, awaited or not, before time moves on.
  virtual bool WakesOnEveryCompletion() const { return false; }

 private:
  // A new call's state, counted as work in flight.
  std::shared_ptr<CallState> NewCall();
  // What a worker runs when its piece is done: the call's flag turns true on the state thread.
  std::function<void()> Completion(std::shared_ptr<CallState> call);

  std::shared_ptr<PostQueue> posted_;
  std::shared_ptr<WorkerPool> workers_;
};

}  // namespace tovi
