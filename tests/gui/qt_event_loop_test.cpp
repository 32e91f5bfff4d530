// The window's event loop: the core's timers, posted work and background calls run inside
// Qt's dispatcher, and the window's own events go on while the core waits.

#include "gui/qt_event_loop.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/timer.h"

namespace tovi {
namespace {

TEST(QtEventLoopTest, TimersFireInOrderAndStoppedOnesDoNot) {
  gui::QtEventLoop loop;
  std::vector<int> fired;
  loop.StartTimer(Milliseconds(30), false, [&] { fired.push_back(2); });
  loop.StartTimer(Milliseconds(5), false, [&] { fired.push_back(1); });
  auto stopped = loop.StartTimer(Milliseconds(10), false, [&] { fired.push_back(9); });
  loop.StopTimer(stopped);
  EXPECT_TRUE(loop.PumpUntil([&] { return fired.size() == 2; }, Milliseconds(5000)));
  EXPECT_EQ(fired, (std::vector<int>{1, 2}));
}

TEST(QtEventLoopTest, APumpThatIsNotDoneReturnsFalseAtItsLimit) {
  gui::QtEventLoop loop;
  EXPECT_FALSE(loop.PumpUntil([] { return false; }, Milliseconds(20)));
  EXPECT_TRUE(loop.PumpUntil([] { return true; }, Milliseconds(0)));
}

TEST(QtEventLoopTest, BackgroundWorkAndPostedWorkWakeTheDispatcher) {
  gui::QtEventLoop loop;
  std::atomic<int> value{0};
  EXPECT_TRUE(loop.RunInBackground([&] { value = 42; }, Milliseconds(10000)));
  EXPECT_EQ(value.load(), 42);
  bool posted = false;
  std::thread poster([&] { loop.Post([&] { posted = true; }); });
  EXPECT_TRUE(loop.PumpUntil([&] { return posted; }, Milliseconds(10000)));
  poster.join();
}

// The calls of a session that nobody awaits finish without waking the dispatcher; the wait for
// the one after them still wakes it, and finds them finished.
TEST(QtEventLoopTest, ALanesUnawaitedCallsAreFoundByTheWaitAfterThem) {
  gui::QtEventLoop loop;
  EventLoop::Lane lane(loop);
  for (int round = 0; round < 100; ++round) {
    const EventLoop::BackgroundCall ahead = lane.Start([] {});
    const EventLoop::BackgroundCall awaited = lane.Start([] {});
    ASSERT_TRUE(loop.Await(awaited, Milliseconds(10000))) << "round " << round;
    EXPECT_TRUE(ahead->finished());
  }
}

TEST(QtEventLoopTest, TheWindowsOwnEventsRunWhileTheCoreWaits) {
  gui::QtEventLoop loop;
  bool clicked = false;
  QTimer::singleShot(5, [&] { clicked = true; });  // what a click would be
  EXPECT_TRUE(loop.PumpUntil([&] { return clicked; }, Milliseconds(10000)));
}

TEST(QtEventLoopTest, ACoreTimerRunsWhenOnlyQtsDispatcherRuns) {
  gui::QtEventLoop loop;
  int ticks = 0;
  Timer timer(loop, [&] { ++ticks; });
  timer.SetInterval(Milliseconds(5));
  timer.SetEnabled(true);
  QEventLoop qt_loop;
  QTimer::singleShot(10000, &qt_loop, &QEventLoop::quit);
  Timer quit(loop, [&] {
    if (ticks >= 3) qt_loop.quit();
  });
  quit.SetInterval(Milliseconds(1));
  quit.SetEnabled(true);
  qt_loop.exec();
  EXPECT_GE(ticks, 3);
}

}  // namespace
}  // namespace tovi
