#pragma once
// The short busy waits of the threads that hand network calls to one another. Waking a sleeping
// thread costs more than a near server's whole round trip, so a thread that expects an answer
// or its next piece of work within microseconds watches for it a moment before it sleeps.

#include <chrono>
#include <thread>

namespace tovi {

// A worker that has just finished waits this long without sleeping for its next piece: the
// relay hands over the next network call of a mail within well under a millisecond.
inline constexpr std::chrono::microseconds kWorkerSpin{1000};

// Watches `ready` without sleeping until it holds or `until` passes; true when it held.
template <typename Ready>
bool SpinUntil(std::chrono::steady_clock::time_point until, Ready ready) {
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace tovi
