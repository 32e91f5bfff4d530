#pragma once
// Runs a program as a user would from a shell: arguments, optional stdin text and environment
// additions in; exit code, stdout and stderr out. For tests of the `tovi` command line. A
// program still running after `limit` is killed (exit code 128 + 9).

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace tovi::testing {

struct ProcessResult {
  int exit_code = -1;
  std::string out;
  std::string err;
  long peak_resident_kb = 0;  // the most memory the process held at once
  // The processor time the process spent, in user and system mode together.
  std::chrono::microseconds processor_time{0};
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& stdin_text = "",
                         const std::map<std::string, std::string>& extra_env = {},
                         std::chrono::milliseconds limit = std::chrono::minutes(2));

// RunProcess with the process's address space limited to `address_space_bytes` (as `ulimit -v`
// sets it; 0: no limit).
ProcessResult RunLimitedProcess(const std::vector<std::string>& argv,
                                const std::map<std::string, std::string>& extra_env,
                                std::size_t address_space_bytes);

}  // namespace tovi::testing
