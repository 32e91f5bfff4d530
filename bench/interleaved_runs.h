#pragma once
// A comparison's repetitions take turns in a random order, so that a machine whose speed drifts
// during the run (a shared host) weighs on both sides alike. Flags given on the command line win.

#include <benchmark/benchmark.h>

#include <vector>

namespace tovi::bench {

// Runs the registered benchmarks, interleaved unless `interleave` is false (for peers that must
// not meet the same server state in a random order); false when an argument was not understood.
inline bool RunInterleaved(int argc, char** argv, bool interleave = true) {
  std::vector<char*> args(argv, argv + argc);
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  if (interleave) args.insert(args.begin() + 1, interleaving);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return true;
}

}  // namespace tovi::bench
