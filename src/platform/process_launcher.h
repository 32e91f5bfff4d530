#pragma once
// Starting programs for scripts (Exec) and the desktop's "open" action (Shell). Whether a script
// may use them at all is decided by the caller (the setting AllowScriptPrograms).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tovi {

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // Runs `path` with the words of `command_line` as its arguments (blanks separate words,
  // double quotation marks group them, as on the desktop's command line). With `wait` it
  // returns the exit code once the program ends; otherwise -1 at once. 0 when it cannot start.
  virtual std::int64_t Run(const std::string& path, const std::string& command_line, bool wait) = 0;
  // The desktop's "open" action on `path` (a document, folder or address): through xdg-open,
  // or `path` itself run with `parameters` when there are parameters. Returns 33 when started
  // (codes above 32 mean success), 2 when it could not be.
  virtual std::int64_t Open(const std::string& path, const std::string& parameters) = 0;
};

// The command-line words: blanks separate, "..." groups, "" inside quotes is one quote mark.
std::vector<std::string> SplitCommandLine(const std::string& command_line);

// What a program run for its output left: its standard output and error (each cut at the
// limit it was run with) and how it ended.
struct ProgramOutput {
  bool started = false;
  bool timed_out = false;  // killed when the time limit passed
  int exit_code = -1;      // 128 + the signal when a signal ended it
  std::string out;
  std::string err;
};

// Runs `argv` (argv[0] looked up in PATH) without a shell, with an empty standard input, and
// collects what it writes; a program still running after `limit` is killed. Safe from any
// thread.
ProgramOutput RunForOutput(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                           std::size_t max_bytes);

// posix_spawn without a shell, so no text of a script is ever read by one.
class PosixProcessLauncher : public ProcessLauncher {
 public:
  std::int64_t Run(const std::string& path, const std::string& command_line, bool wait) override;
  std::int64_t Open(const std::string& path, const std::string& parameters) override;
};

}  // namespace tovi
