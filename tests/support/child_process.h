#pragma once
// A server or tool started by a test without a shell: the arguments as given, the output into
// a log file (or one stream of it into a pipe the test reads), in a process group of its own. Every
// wait has a time limit, and a child that outlives its limit is killed with its whole group. The
// child is killed, too, when the thread that started it ends, so that no server outlives a
// crashed test: start children from the test's own thread.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovi::testing {

using ChildWait = std::chrono::milliseconds;

// Long enough for a server to start on a machine running many test suites at once.
inline constexpr ChildWait kChildStartLimit = std::chrono::seconds(20);
inline constexpr ChildWait kChildStopGrace = std::chrono::seconds(10);

// The stream that goes into the pipe ReadLine reads, instead of into the log.
enum class Piped { kNone, kStdout, kStderr };

class ChildProcess {
 public:
  ChildProcess() = default;
  // argv[0] is a path, or a name looked up on PATH. Stdout and stderr go to `log`, but for
  // the `piped` one.
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& log = "/dev/null",
               Piped piped = Piped::kNone,
               const std::map<std::string, std::string>& extra_env = {});
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;

  // The next line of the piped stream, without its newline; nullopt when the child closes it
  // or `limit` passes first.
  std::optional<std::string> ReadLine(ChildWait limit);
  // The exit status (as waitpid reports it) when the child ends within `limit`.
  std::optional<int> WaitForExit(ChildWait limit);
  // SIGTERM, `grace` for the child to end, then SIGKILL for its whole group; the status it
  // ended with. Does nothing (and gives the status it had) once the child has ended.
  int Stop(ChildWait grace = kChildStopGrace);

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

 private:
  bool WaitUntilExited(ChildWait limit);
  int Reap();
  void CloseFds();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int piped_fd_ = -1;
  std::string unread_;
  int status_ = -1;
};

// Polls `done` until it holds or `limit` passes; whether it holds. For events that only show
// in files (a folder emptied by another process), checked often enough not to slow a test.
bool WaitUntil(const std::function<bool()>& done, ChildWait limit = kChildStartLimit);

}  // namespace tovi::testing
