#include "platform/spin_wait.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>

namespace tovi {
namespace {

constexpr std::chrono::milliseconds kLookEvery{20};

// The fourth field of /proc/loadavg, "running/total": the threads ready to run right now.
int ThreadsReadyToRun() {
  std::ifstream loadavg("/proc/loadavg");
  std::string averages[3], threads;
  if (!(loadavg >> averages[0] >> averages[1] >> averages[2] >> threads)) return -1;
  int running = -1;
  return std::sscanf(threads.c_str(), "%d/", &running) == 1 ? running : -1;
}

bool LookForProcessorToSpare() {
  static const int processors = static_cast<int>(std::thread::hardware_concurrency());
  const int ready = ThreadsReadyToRun();
  // Without the count (no /proc), as on a machine with processors to spare.
  return ready < 0 || ready < processors;
}

}  // namespace

bool ProcessorToSpare() {
  using Clock = std::chrono::steady_clock;
  static std::atomic<Clock::rep> looked_at{0};
  static std::atomic<bool> to_spare{true};
  const Clock::rep now = Clock::now().time_since_epoch().count();
  Clock::rep last = looked_at.load(std::memory_order_relaxed);
  const Clock::rep every = std::chrono::duration_cast<Clock::duration>(kLookEvery).count();
  if (now - last >= every && looked_at.compare_exchange_strong(last, now)) {
    to_spare.store(LookForProcessorToSpare(), std::memory_order_relaxed);
  }
  return to_spare.load(std::memory_order_relaxed);
}

}  // namespace tovi
