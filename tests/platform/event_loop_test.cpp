#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/manual_event_loop.h"
#include "platform/socket_waiter.h"
#include "platform/system_event_loop.h"
#include "platform/timer.h"
#include "platform/timer_queue.h"

namespace tovi {
namespace {

using std::chrono::milliseconds;

TEST(ManualEventLoopTest, TimersFireInVirtualTimeOrder) {
  ManualEventLoop loop;
  std::vector<std::string> fired;
  loop.StartTimer(milliseconds(300), false, [&] { fired.push_back("once@300"); });
  loop.StartTimer(milliseconds(100), true, [&] { fired.push_back("every100"); });
  loop.AdvanceBy(milliseconds(350));
  EXPECT_EQ(fired, (std::vector<std::string>{"every100", "every100", "once@300", "every100"}));
  EXPECT_EQ(loop.Now().time_since_epoch(), milliseconds(350));
}

TEST(ManualEventLoopTest, PumpUntilRunsTimersAndStopsAtTheConditionOrTheLimit) {
  ManualEventLoop loop;
  int ticks = 0;
  loop.StartTimer(milliseconds(1000), true, [&] { ++ticks; });
  EXPECT_TRUE(loop.PumpUntil([&] { return ticks == 3; }, milliseconds(10000)));
  EXPECT_EQ(loop.Now().time_since_epoch(), milliseconds(3000));
  // A ten-second wait costs no real time and ends at its limit.
  EXPECT_FALSE(loop.PumpUntil([] { return false; }, milliseconds(10000)));
  EXPECT_EQ(loop.Now().time_since_epoch(), milliseconds(13000));
  EXPECT_EQ(ticks, 13);
}

TEST(ManualEventLoopTest, CallbacksMayPumpAndStopTimersReentrantly) {
  ManualEventLoop loop;
  int outer = 0;
  int inner = 0;
  EventLoop::TimerId inner_id = loop.StartTimer(milliseconds(10), true, [&] { ++inner; });
  loop.StartTimer(milliseconds(100), false, [&] {
    ++outer;
    // A wait inside a timer event lets other timers run, as the relay's send delay does.
    loop.PumpUntil([&] { return inner >= 20; }, milliseconds(1000));
    loop.StopTimer(inner_id);
  });
  loop.AdvanceBy(milliseconds(500));
  EXPECT_EQ(outer, 1);
  EXPECT_EQ(inner, 20);
}

TEST(ManualEventLoopTest, WallClockAdvancesWithVirtualTime) {
  auto start = std::chrono::system_clock::from_time_t(1'800'000'000);
  ManualEventLoop loop(start);
  loop.AdvanceBy(milliseconds(60000));
  EXPECT_EQ(loop.WallNow() - start, std::chrono::seconds(60));
}

TEST(ManualEventLoopTest, BackgroundWorkHoldsVirtualTimeUntilItFinishes) {
  ManualEventLoop loop;
  std::atomic<int> result{0};
  EXPECT_TRUE(loop.RunInBackground(
      [&] {
        std::this_thread::sleep_for(milliseconds(20));
        result = 42;
      },
      milliseconds(100)));
  EXPECT_EQ(result.load(), 42);
  EXPECT_LT(loop.Now().time_since_epoch(), milliseconds(100));
}

TEST(ManualEventLoopTest, BackgroundWorkThatOutlivesItsLimitIsAbandoned) {
  ManualEventLoop loop;
  loop.set_background_grace(milliseconds(10));
  auto release = std::make_shared<std::atomic<bool>>(false);
  EXPECT_FALSE(loop.RunInBackground(
      [release] {
        while (!release->load()) std::this_thread::sleep_for(milliseconds(1));
      },
      milliseconds(30000)));
  EXPECT_EQ(loop.Now().time_since_epoch(), milliseconds(30000));
  release->store(true);
}

TEST(TimerTest, IntervalChangeRestartsAndDisableCancels) {
  ManualEventLoop loop;
  int ticks = 0;
  Timer timer(loop, [&] { ++ticks; });
  timer.SetInterval(milliseconds(1000));
  timer.SetEnabled(true);
  loop.AdvanceBy(milliseconds(900));
  timer.SetInterval(milliseconds(500));  // the period starts again from now
  loop.AdvanceBy(milliseconds(400));
  EXPECT_EQ(ticks, 0);
  loop.AdvanceBy(milliseconds(100));
  EXPECT_EQ(ticks, 1);
  timer.SetEnabled(false);
  loop.AdvanceBy(milliseconds(5000));
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(timer.enabled());
}

TEST(TimerTest, ZeroIntervalNeverTicks) {
  ManualEventLoop loop;
  int ticks = 0;
  Timer timer(loop, [&] { ++ticks; });
  timer.SetInterval(milliseconds(0));
  timer.SetEnabled(true);
  loop.AdvanceBy(milliseconds(1000));
  EXPECT_EQ(ticks, 0);
  EXPECT_TRUE(timer.enabled());
  timer.SetInterval(milliseconds(100));
  loop.AdvanceBy(milliseconds(100));
  EXPECT_EQ(ticks, 1);
}

TEST(TimerTest, ATimerMayDisableItselfFromItsOwnTick) {
  ManualEventLoop loop;
  int ticks = 0;
  Timer timer(loop, [&] {});
  Timer self(loop, [&] {
    ++ticks;
    timer.SetEnabled(false);
  });
  self.SetInterval(milliseconds(10));
  self.SetEnabled(true);
  loop.AdvanceBy(milliseconds(25));
  EXPECT_EQ(ticks, 2);
}

TEST(SystemEventLoopTest, PostedWorkFromAnotherThreadWakesThePump) {
  SystemEventLoop loop;
  bool done = false;
  std::thread worker([&] { loop.Post([&] { done = true; }); });
  EXPECT_TRUE(loop.PumpUntil([&] { return done; }, milliseconds(5000)));
  worker.join();
}

TEST(SystemEventLoopTest, RunInBackgroundReturnsTheWorkersResult) {
  SystemEventLoop loop;
  int ticks = 0;
  loop.StartTimer(milliseconds(1), true, [&] { ++ticks; });
  std::atomic<bool> ran{false};
  EXPECT_TRUE(loop.RunInBackground(
      [&] {
        std::this_thread::sleep_for(milliseconds(30));
        ran = true;
      },
      milliseconds(5000)));
  EXPECT_TRUE(ran.load());
  EXPECT_GT(ticks, 0);  // the state thread kept delivering timers while it waited
}

TEST(SystemEventLoopTest, BackgroundCallsReuseAnIdleWorkerButNeverWaitForABusyOne) {
  SystemEventLoop loop;
  std::thread::id first, second, beside_abandoned;
  ASSERT_TRUE(
      loop.RunInBackground([&] { first = std::this_thread::get_id(); }, milliseconds(5000)));
  ASSERT_TRUE(
      loop.RunInBackground([&] { second = std::this_thread::get_id(); }, milliseconds(5000)));
  EXPECT_EQ(first, second);
  auto release = std::make_shared<std::atomic<bool>>(false);
  EXPECT_FALSE(loop.RunInBackground(
      [release] {
        while (!release->load()) std::this_thread::sleep_for(milliseconds(1));
      },
      milliseconds(20)));
  EXPECT_TRUE(loop.RunInBackground([&] { beside_abandoned = std::this_thread::get_id(); },
                                   milliseconds(5000)));
  EXPECT_NE(beside_abandoned, first);  // the abandoned call still holds the first worker
  release->store(true);
}

// Calls that wait for one another in the order they were started only finish if every started
// call gets a worker, whatever state the idle workers are in: some still handing back their
// last piece, some asleep.
TEST(SystemEventLoopTest, EveryBurstOfBackgroundCallsGetsWorkersWhateverTheirState) {
  SystemEventLoop loop;
  for (int round = 0; round < 300; ++round) {
    auto turn = std::make_shared<std::atomic<int>>(0);
    std::vector<EventLoop::BackgroundCall> calls;
    for (int i = 2; i >= 0; --i) {  // the last to run is started first
      calls.push_back(loop.StartInBackground([turn, i] {
        const auto give_up = std::chrono::steady_clock::now() + milliseconds(5000);
        while (turn->load() != i && std::chrono::steady_clock::now() < give_up) {
          std::this_thread::yield();
        }
        turn->fetch_add(1);
        // The workers finish at different times, so that at the next burst some are still busy.
        std::this_thread::sleep_for(std::chrono::microseconds(i * 400));
      }));
    }
    for (const auto& call : calls) ASSERT_TRUE(loop.Await(call, milliseconds(5000)));
    ASSERT_EQ(turn->load(), 3) << "round " << round;
    std::this_thread::sleep_for(std::chrono::microseconds(round % 7 * 300));
  }
}

TEST(SystemEventLoopTest, ALaneRunsItsCallsInTheirOrderOnOneThreadWhileTheLoopPumps) {
  SystemEventLoop loop;
  std::mutex mutex;
  std::vector<int> order;
  std::set<std::thread::id> threads;
  std::vector<EventLoop::BackgroundCall> calls;
  std::atomic<bool> ticked{false};
  loop.StartTimer(milliseconds(1), false, [&] { ticked = true; });
  {
    EventLoop::Lane lane(loop);
    for (int i = 0; i < 50; ++i) {
      calls.push_back(lane.Start([&, i] {
        // The first call lasts until the state thread has run the timer, however the threads
        // are scheduled: the loop must go on while the lane works.
        const auto give_up = std::chrono::steady_clock::now() + milliseconds(5000);
        while (i == 0 && !ticked && std::chrono::steady_clock::now() < give_up) {
          std::this_thread::sleep_for(milliseconds(1));
        }
        if (i % 10 == 0) std::this_thread::sleep_for(milliseconds(2));  // later calls queue up
        std::lock_guard lock(mutex);
        order.push_back(i);
        threads.insert(std::this_thread::get_id());
      }));
    }
    ASSERT_TRUE(loop.Await(calls.back(), milliseconds(10000)));
    EXPECT_TRUE(ticked);  // the state thread went on while the lane worked
  }                       // closing the lane lets its thread end
  for (const auto& call : calls) EXPECT_TRUE(call->finished());
  std::vector<int> expected(50);
  for (int i = 0; i < 50; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(SystemEventLoopTest, CallsStartedOnALaneStillRunAfterTheLaneIsGone) {
  SystemEventLoop loop;
  auto ran = std::make_shared<std::atomic<int>>(0);
  std::vector<EventLoop::BackgroundCall> calls;
  {
    EventLoop::Lane lane(loop);
    for (int i = 0; i < 5; ++i) {
      calls.push_back(lane.Start([ran, i] {
        if (ran->load() == i) ran->fetch_add(1);  // counts only while they run in order
      }));
    }
  }
  for (const auto& call : calls) ASSERT_TRUE(loop.Await(call, milliseconds(5000)));
  EXPECT_EQ(ran->load(), 5);
}

// A thread's own clean-up in a library (here a thread-local object's destructor, made slow so
// that a lane that did not wait would be seen returning first) ends before an idle lane's
// destructor returns, so that it cannot meet the program's exit; a lane still inside a call is
// not waited for.
struct SlowThreadEnd {
  std::atomic<bool>* ended = nullptr;
  ~SlowThreadEnd() {
    if (!ended) return;
    std::this_thread::sleep_for(milliseconds(30));
    ended->store(true);
  }
};
thread_local SlowThreadEnd slow_thread_end;

TEST(SystemEventLoopTest, AnIdleLaneWaitsForItsThreadToEndButABusyOneDoesNot) {
  SystemEventLoop loop;
  std::atomic<bool> ended{false};
  {
    EventLoop::Lane lane(loop);
    ASSERT_TRUE(
        loop.Await(lane.Start([&ended] { slow_thread_end.ended = &ended; }), milliseconds(5000)));
  }
  EXPECT_TRUE(ended.load());

  auto release = std::make_shared<std::atomic<bool>>(false);
  EventLoop::BackgroundCall call;
  {
    EventLoop::Lane lane(loop);
    call = lane.Start([release] {
      while (!release->load()) std::this_thread::sleep_for(milliseconds(1));
    });
  }  // returns while the call still runs
  release->store(true);
  EXPECT_TRUE(loop.Await(call, milliseconds(5000)));
}

// A call's captures (a session, a connection) are released before the caller hears that it
// finished, not when the worker's next call comes.
TEST(SystemEventLoopTest, WhatAFinishedCallCapturedIsGoneWhenItsFlagTurns) {
  SystemEventLoop loop;
  EventLoop::Lane lane(loop);
  auto lane_token = std::make_shared<int>(1);
  std::weak_ptr<int> lane_watch = lane_token;
  ASSERT_TRUE(loop.Await(lane.Start([token = std::move(lane_token)] {}), milliseconds(5000)));
  EXPECT_TRUE(lane_watch.expired());
  auto pool_token = std::make_shared<int>(2);
  std::weak_ptr<int> pool_watch = pool_token;
  ASSERT_TRUE(loop.RunInBackground([token = std::move(pool_token)] {}, milliseconds(5000)));
  EXPECT_TRUE(pool_watch.expired());
}

// A loop that counts how often posted work woke it.
class WakeCountingLoop : public SystemEventLoop {
 public:
  WakeCountingLoop() {
    posted().SetWakeUp([this] { ++wake_ups; });
  }
  ~WakeCountingLoop() override { posted().SetWakeUp(nullptr); }
  std::atomic<int> wake_ups{0};
};

// The state thread, waiting for one call, is not woken by the calls nobody awaits (a retrieval
// ahead, a deletion); their flags turn once the loop runs again.
TEST(SystemEventLoopTest, OnlyTheAwaitedCallWakesTheLoopWhenItFinishes) {
  WakeCountingLoop loop;
  EventLoop::Lane lane(loop);
  auto release = std::make_shared<std::atomic<bool>>(false);
  const EventLoop::BackgroundCall ahead = lane.Start([] {});
  const EventLoop::BackgroundCall deletion = lane.Start([] {});
  // Held until the pump runs, so that it finishes while awaited.
  const EventLoop::BackgroundCall awaited = lane.Start([release] {
    while (!release->load()) std::this_thread::yield();
  });
  loop.StartTimer(milliseconds(0), false, [release] { release->store(true); });
  ASSERT_TRUE(loop.Await(awaited, milliseconds(5000)));
  EXPECT_TRUE(ahead->finished());
  EXPECT_TRUE(deletion->finished());
  EXPECT_EQ(loop.wake_ups.load(), 1);
}

// A call that finished unawaited is found by the wait that comes for it later, however the two
// meet: finished long before, or just as the wait begins.
TEST(SystemEventLoopTest, ACallAwaitedAfterItFinishedQuietlyIsFound) {
  SystemEventLoop loop;
  EventLoop::Lane lane(loop);
  for (int round = 0; round < 200; ++round) {
    const EventLoop::BackgroundCall first = lane.Start([] {});
    const EventLoop::BackgroundCall second = lane.Start([] {});
    ASSERT_TRUE(loop.Await(second, milliseconds(5000))) << "round " << round;
    EXPECT_TRUE(first->finished());
    ASSERT_TRUE(loop.Await(first, milliseconds(0)));
  }
}

TEST(PostQueueTest, ACompletionWakesTheLoopOnlyWhenItIsAwaited) {
  PostQueue queue;
  int wake_ups = 0;
  queue.SetWakeUp([&] { ++wake_ups; });
  std::atomic<bool> awaited{false};
  int ran = 0;
  queue.PushCompletion([&] { ++ran; }, awaited);
  EXPECT_EQ(wake_ups, 0);
  awaited.store(true);
  queue.PushCompletion([&] { ++ran; }, awaited);
  EXPECT_EQ(wake_ups, 1);
  queue.Push([&] { ++ran; });
  EXPECT_EQ(wake_ups, 2);
  EXPECT_TRUE(queue.RunAll());
  EXPECT_EQ(ran, 3);  // the quiet one ran with the others, in its place
}

TEST(PostQueueTest, AWaitEndsAtItsDeadlineAndOnWorkFromAnotherThread) {
  PostQueue queue;
  queue.WaitUntil(std::chrono::steady_clock::now() + milliseconds(5));
  EXPECT_FALSE(queue.RunAll());
  bool ran = false;
  std::thread worker([&] { queue.Push([&] { ran = true; }); });
  while (!ran) {
    queue.WaitUntil(std::chrono::steady_clock::now() + milliseconds(5000));
    queue.RunAll();
  }
  worker.join();
  EXPECT_TRUE(ran);
}

// The hook that writes out the held monitor lines: a pump that sleeps once, as for a near
// server's answer, keeps them; one that goes on sleeping writes them before it sleeps again.
TEST(SystemEventLoopTest, HeldLinesWaitThroughAShortSleepButNotALongOne) {
  SystemEventLoop loop;
  int shown = 0;
  loop.set_before_sleep([&] { ++shown; });
  bool answered = false;
  loop.StartTimer(milliseconds(2), false, [&] { answered = true; });
  ASSERT_TRUE(loop.PumpUntil([&] { return answered; }, milliseconds(5000)));
  EXPECT_EQ(shown, 0);
  bool stalled_answer = false;
  loop.StartTimer(milliseconds(60), false, [&] { stalled_answer = true; });
  ASSERT_TRUE(loop.PumpUntil([&] { return stalled_answer; }, milliseconds(5000)));
  EXPECT_GE(shown, 1);
}

TEST(SystemEventLoopTest, InterruptEndsAWait) {
  SystemEventLoop loop;
  loop.Interrupt();
  EXPECT_FALSE(loop.PumpUntil([] { return false; }, milliseconds(60000)));
}

// Two ends of a local stream connection.
struct SocketPair {
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0); }
  ~SocketPair() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  int ends[2] = {-1, -1};
};

// The state thread's wait on a server's socket keeps the loop going: posted work and timers
// run while it waits, and the wait ends as soon as the socket is ready.
TEST(SystemEventLoopTest, ASocketWaitRunsPostedWorkAndTimersUntilTheSocketIsReady) {
  SystemEventLoop loop;
  SocketWaiter* waiter = loop.socket_waiter();
  ASSERT_NE(waiter, nullptr);
  SocketPair pair;
  bool posted_ran = false;
  loop.Post([&] { posted_ran = true; });
  int timers_ran = 0;
  loop.StartTimer(milliseconds(0), false, [&] { ++timers_ran; });
  // The answer comes from a timer that falls due during the wait.
  loop.StartTimer(milliseconds(5), false, [&] {
    ++timers_ran;
    EXPECT_EQ(::write(pair.ends[1], "x", 1), 1);
  });
  EXPECT_GT(waiter->PollSocket(pair.ends[0], POLLIN, milliseconds(60000)), 0);
  EXPECT_TRUE(posted_ran);
  EXPECT_EQ(timers_ran, 2);
  // Ready at once: nothing else has to run first.
  EXPECT_GT(waiter->PollSocket(pair.ends[0], POLLIN, milliseconds(0)), 0);
}

// A wait with nothing to read ends at its time, having let the held lines out once it slept
// beyond a near server's answer; an interrupt ends it at once.
TEST(SystemEventLoopTest, ASocketWaitEndsAtItsTimeOrAtAnInterrupt) {
  SystemEventLoop loop;
  int shown = 0;
  loop.set_before_sleep([&] { ++shown; });
  SocketPair pair;
  SocketWaiter* waiter = loop.socket_waiter();
  EXPECT_EQ(waiter->PollSocket(pair.ends[0], POLLIN, milliseconds(0)), 0);
  EXPECT_EQ(shown, 0);
  const auto start = loop.Now();
  EXPECT_EQ(waiter->PollSocket(pair.ends[0], POLLIN, milliseconds(40)), 0);
  EXPECT_GE(loop.Now() - start, milliseconds(40));
  EXPECT_GE(shown, 1);
  loop.Interrupt();
  EXPECT_LT(waiter->PollSocket(pair.ends[0], POLLIN, milliseconds(60000)), 0);
}

}  // namespace
}  // namespace tovi
