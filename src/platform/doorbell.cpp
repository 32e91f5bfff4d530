#include "platform/doorbell.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

namespace tovi {
namespace {

long Futex(std::atomic<Doorbell::Ticket>* word, int operation, Doorbell::Ticket value,
           const timespec* time) {
  static_assert(sizeof(std::atomic<Doorbell::Ticket>) == sizeof(std::uint32_t));
  return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), operation, value, time,
                   nullptr, FUTEX_BITSET_MATCH_ANY);
}

}  // namespace

void Doorbell::Sleep(Ticket ticket, const std::chrono::steady_clock::time_point* deadline) {
  // Counted before the rings are looked at again, and a ring counts before it looks for
  // sleepers (both in one total order): either the ring sees this sleeper, or this sees the
  // ring.
  sleepers_.fetch_add(1);
  if (rings_.load() == ticket) {
    timespec until{};
    if (deadline) {
      // steady_clock is CLOCK_MONOTONIC, which an absolute futex wait measures by.
      const auto since_epoch = deadline->time_since_epoch();
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
      until.tv_sec = static_cast<time_t>(seconds.count());
      until.tv_nsec = static_cast<long>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds).count());
    }
    // The kernel sleeps only while the word still holds `ticket`; an interrupt or a spurious
    // wake-up returns to the caller, who looks again.
    Futex(&rings_, FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, ticket, deadline ? &until : nullptr);
  }
  sleepers_.fetch_sub(1);
}

bool Doorbell::WaitUntil(Ticket ticket, std::chrono::steady_clock::time_point deadline) {
  if (std::chrono::steady_clock::now() >= deadline) return false;
  Sleep(ticket, &deadline);
  return rings_.load() != ticket || std::chrono::steady_clock::now() < deadline;
}

void Doorbell::Wait(Ticket ticket) { Sleep(ticket, nullptr); }

void Doorbell::Ring() {
  rings_.fetch_add(1);
  if (sleepers_.load() > 0) Futex(&rings_, FUTEX_WAKE | FUTEX_PRIVATE_FLAG, INT_MAX, nullptr);
}

}  // namespace tovi
