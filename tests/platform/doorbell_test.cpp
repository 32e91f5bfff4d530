// The futex wake-up the workers and the event loop sleep on: a ring after the ticket is never
// missed, whichever side comes first, and a wait without a ring ends at its deadline.

#include "platform/doorbell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tovi {
namespace {

using Clock = std::chrono::steady_clock;

TEST(DoorbellTest, ARingAfterTheTicketEndsTheWaitAtOnce) {
  Doorbell bell;
  const Doorbell::Ticket ticket = bell.TakeTicket();
  bell.Ring();
  EXPECT_NE(bell.TakeTicket(), ticket);
  bell.Wait(ticket);  // returns: the ring came after the ticket
  EXPECT_TRUE(bell.WaitUntil(ticket, Clock::now() + std::chrono::hours(1)));
}

TEST(DoorbellTest, AWaitPastItsDeadlineEndsWithoutARing) {
  Doorbell bell;
  const Doorbell::Ticket ticket = bell.TakeTicket();
  EXPECT_FALSE(bell.WaitUntil(ticket, Clock::now() - std::chrono::milliseconds(1)));
  EXPECT_FALSE(bell.WaitUntil(ticket, Clock::now() + std::chrono::milliseconds(1)));
}

// Two threads hand a count back and forth many times, each sleeping on its own bell between
// turns: a ring lost between a look and a sleep would hang the test.
TEST(DoorbellTest, NoRingIsLostBetweenALookAndASleep) {
  constexpr int kRounds = 20000;
  Doorbell ping_bell;
  Doorbell pong_bell;
  std::atomic<int> turn{0};  // even: the ping side's, odd: the pong side's
  auto play = [&turn](int side, Doorbell& mine, Doorbell& theirs) {
    for (int round = side; round < 2 * kRounds; round += 2) {
      for (;;) {
        const Doorbell::Ticket ticket = mine.TakeTicket();
        if (turn.load() == round) break;
        mine.Wait(ticket);
      }
      turn.store(round + 1);
      theirs.Ring();
    }
  };
  std::thread pong([&] { play(1, pong_bell, ping_bell); });
  play(0, ping_bell, pong_bell);
  pong.join();
  EXPECT_EQ(turn.load(), 2 * kRounds);
}

}  // namespace
}  // namespace tovi
