#pragma once
// The short busy waits of the threads that hand network calls to one another. Waking a sleeping
// thread costs more than a near server's whole round trip, so a thread that expects an answer
// or its next piece of work within microseconds watches for it a moment before it sleeps — but
// only while the machine has a processor to spare: on a busy machine the watching takes turns
// from other programs, and a thread that sleeps is woken sooner than one that kept taking them.

#include <chrono>
#include <thread>

namespace tovi {

// A worker that has just finished waits this long without sleeping for its next piece: the
// relay hands over the next network call of a mail within well under a millisecond.
inline constexpr std::chrono::microseconds kWorkerSpin{1000};

// True when fewer threads are ready to run than the machine has processors (looked at no more
// than every few milliseconds).
bool ProcessorToSpare();

// Watches `ready` without sleeping until it holds or `until` passes; true when it held. On a
// machine without a processor to spare it only looks once.
template <typename Ready>
bool SpinUntil(std::chrono::steady_clock::time_point until, Ready ready) {
  if (ready()) return true;
  if (!ProcessorToSpare()) return false;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace tovi
