/*
 * Runs the core's timers and the work posted by other threads inside Qt's dispatcher. One
 * single-shot QTimer stands for the whole timer queue and is aimed at the earliest due time again
 * after each change or run; posted work arrives through a queued call to context_. PumpUntil
 * serves both sources itself while it waits, so core callbacks can run inside a blocking call.
 */
#include "gui/qt_event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>

namespace tovi::gui {
namespace {

// Rounds up, because a timer firing a fraction early would find nothing due: 0.2 ms becomes 1. An
// overdue time becomes 0, and a wait beyond a day is cut to one, after which the timer is armed
// again.
int TimerMilliseconds(EventLoop::Clock::duration wait) {
  auto ms = std::chrono::ceil<Milliseconds>(wait).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 24LL * 60 * 60 * 1000));
}

}  // namespace

QtEventLoop::QtEventLoop() {
  due_timer_.setSingleShot(true);
  due_timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&due_timer_, &QTimer::timeout, &context_, [this] { RunDueTimers(); });
  wake_timer_.setSingleShot(true);
  wake_timer_.setTimerType(Qt::PreciseTimer);
  // A worker's result wakes the dispatcher, which then runs it on the state thread.
  posted().SetWakeUp([this] {
    QMetaObject::invokeMethod(
        &context_, [this] { posted().RunAll(); }, Qt::QueuedConnection);
  });
}

QtEventLoop::~QtEventLoop() { posted().SetWakeUp(nullptr); }

EventLoop::TimerId QtEventLoop::StartTimer(Milliseconds interval, bool repeating,
                                           std::function<void()> callback) {
  TimerId id = timers_.Add(Now(), interval, repeating, std::move(callback));
  ArmDueTimer();
  return id;
}

void QtEventLoop::StopTimer(TimerId id) {
  timers_.Remove(id);
  ArmDueTimer();
}

void QtEventLoop::RunDueTimers() {
  timers_.RunDue(Now());
  ArmDueTimer();
}

void QtEventLoop::ArmDueTimer() {
  auto next = timers_.NextDue();
  if (!next) {
    due_timer_.stop();
    return;
  }
  due_timer_.start(TimerMilliseconds(*next - Now()));
}

void QtEventLoop::ProcessPending() {
  posted().RunAll();
  RunDueTimers();
  QCoreApplication::processEvents();
}

void QtEventLoop::WaitForEvents(Clock::time_point wake) {
  wake_timer_.start(TimerMilliseconds(wake - Now()));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  wake_timer_.stop();
}

// Tests done after each step, so the wait ends before further work runs. Even a limit of 0 gets
// one full pass.
bool QtEventLoop::PumpUntil(const std::function<bool()>& done, Milliseconds limit) {
  const auto deadline = Now() + limit;
  for (;;) {
    if (done()) return true;
    posted().RunAll();
    if (done()) return true;
    RunDueTimers();
    if (done()) return true;
    QCoreApplication::processEvents();
    if (done()) return true;
    auto now = Now();
    if (now >= deadline) return false;
    auto wake = deadline;
    if (auto next = timers_.NextDue()) wake = std::min(wake, *next);
    if (wake > now) WaitForEvents(wake);
  }
}

EventLoop::Clock::time_point QtEventLoop::Now() const { return Clock::now(); }

std::chrono::system_clock::time_point QtEventLoop::WallNow() const {
  return std::chrono::system_clock::now();
}

}  // namespace tovi::gui
