#pragma once
// A wake-up for one thread that sleeps until another has changed what it waits for, made on the
// kernel's futex directly. A condition variable costs a system call at every unlock after a
// wait (the C library cannot tell whether others wait on the mutex as well), and a ring that
// finds nobody asleep costs none here either.
//
// The waiter takes a ticket, then looks at the state it waits for (under that state's own
// lock), and waits with the ticket only when it found nothing: a ring after the ticket was
// taken ends the wait at once or wakes it, so no change is missed.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tovi {

class Doorbell {
 public:
  using Ticket = std::uint32_t;

  Ticket TakeTicket() const { return rings_.load(); }
  // Sleeps until a ring after `ticket`, or until `deadline` has passed; false at the deadline.
  // May return early without a ring (as a condition variable may): the caller looks again.
  bool WaitUntil(Ticket ticket, std::chrono::steady_clock::time_point deadline);
  // The same without a deadline.
  void Wait(Ticket ticket);
  // Wakes every waiter; from any thread.
  void Ring();

 private:
  // Sleeps while the rings are still `ticket`; `deadline` null: without a time limit.
  void Sleep(Ticket ticket, const std::chrono::steady_clock::time_point* deadline);

  std::atomic<Ticket> rings_{0};
  std::atomic<std::uint32_t> sleepers_{0};
};

}  // namespace tovi
