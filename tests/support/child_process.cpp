/*
 * Starts a program with fork and exec, reads its output line by line and ends it within a time
 * limit. The constructor prepares arguments and environment before the fork, and the child then
 * sets up its signals and streams and becomes the program. Waiting is split in two:
 * WaitUntilExited only observes the end, and Reap then kills the rest of the group, collects the
 * status and closes the descriptors. A pid_ of -1 marks an object without a child, which makes
 * later calls to Stop and WaitForExit return the kept status.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

namespace tovi::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Inherited entries whose name is also in `extra` are left out, so the program finds one value for
// such a name and not two.
std::vector<std::string> Environment(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    const std::string name(text.substr(0, text.find('=')));
    if (!extra.contains(name)) env.emplace_back(text);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

// The pointers lead into the strings given, so those must stay alive and unchanged until exec. The
// null at the end is how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

int MillisecondsLeft(Clock::time_point deadline) {
  // Rounded up, so that 0.3 ms left still gives a wait of 1 ms. A result of 0 thus means that the
  // deadline has been reached.
  const auto left = std::chrono::ceil<ChildWait>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// Between fork and exec: only calls that are safe there.
[[noreturn]] void BecomeChild(char** argv, char** envp, const char* log, Piped piped, int pipe_end,
                              pid_t parent) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent ended between fork and prctl, its death signal would never arrive. A changed
  // parent id shows that case, and the child gives up.
  if (::getppid() != parent) ::_exit(126);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  // An ignored signal stays ignored across exec, and so does the signal mask set below. Without
  // these resets a test that ignores SIGPIPE or blocks SIGTERM would pass that on to the program.
  for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGCHLD})
    ::sigaction(signal, &default_action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int null_in = ::open("/dev/null", O_RDONLY);
  // Opened for appending, so that several children can share a log without overwriting each
  // other's lines.
  const int out = ::open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (null_in < 0 || out < 0) ::_exit(126);
  ::dup2(null_in, 0);
  ::dup2(piped == Piped::kStdout ? pipe_end : out, 1);
  ::dup2(piped == Piped::kStderr ? pipe_end : out, 2);
  // Nothing else of the test (its sockets, other children's pipes) is left open in a server.
  if (::syscall(SYS_close_range, 3, ~0U, 0) != 0) {
    // For a kernel without close_range, the descriptors are closed one by one up to a fixed bound.
    for (int fd = 3; fd < 4096; ++fd) ::close(fd);
  }
  ::execvpe(argv[0], argv, envp);
  ::_exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& log_path, Piped piped,
                           const std::map<std::string, std::string>& extra_env) {
  std::vector<std::string> args = argv;
  // Everything that allocates memory is done before the fork. In a process with several threads,
  // another one may hold the allocator's lock at that moment, and the child would wait for it
  // forever.
  std::vector<std::string> env = Environment(extra_env);
  std::vector<char*> arg_pointers = Pointers(args);
  std::vector<char*> env_pointers = Pointers(env);
  const std::string log = log_path.string();
  int out[2] = {-1, -1};
  if (piped != Piped::kNone && ::pipe2(out, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    BecomeChild(arg_pointers.data(), env_pointers.data(), log.c_str(), piped, out[1], parent);
  }
  // Set here too, so that a signal to the group cannot come before the child has set it.
  ::setpgid(pid_, pid_);
  // Where the system has no pidfd this stays at -1, and WaitUntilExited sleeps in short steps
  // instead.
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (piped != Piped::kNone) {
    ::close(out[1]);
    // The parent's copy of the write end has been closed just above; while it was open, reading
    // would never meet the end of the stream.
    piped_fd_ = out[0];
  }
}

ChildProcess::~ChildProcess() { Stop(); }

// The member initialisers have already set pid_ to -1, so the Stop inside the assignment finds no
// child to end.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held so far is ended first, otherwise its id would be lost and nothing could stop
    // it. The source is then left with -1, so its destructor does not touch the moved child.
    Stop();
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::exchange(other.pidfd_, -1);
    piped_fd_ = std::exchange(other.piped_fd_, -1);
    unread_ = std::move(other.unread_);
    status_ = other.status_;
  }
  return *this;
}

std::optional<std::string> ChildProcess::ReadLine(ChildWait limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // Text already received is served first, even after the pipe has closed. If one read brings
    // "a\nb\n", this call returns "a" and the next returns "b" without reading.
    if (const std::size_t end = unread_.find('\n'); end != std::string::npos) {
      std::string line = unread_.substr(0, end);
      unread_.erase(0, end + 1);
      return line;
    }
    if (piped_fd_ < 0) return std::nullopt;
    pollfd ready{piped_fd_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, MillisecondsLeft(deadline));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return std::nullopt;
    char buffer[4096];
    const ssize_t n = ::read(piped_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(std::exchange(piped_fd_, -1));
      return std::nullopt;
    }
    unread_.append(buffer, static_cast<std::size_t>(n));
  }
}

// Whether the child has ended, without reaping it: while it is a zombie its process group
// cannot be taken by a new process, so that the group can still be killed safely.
bool ChildProcess::WaitUntilExited(ChildWait limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // Must be zeroed: with WNOHANG, waitid also succeeds while the child is still running, and
    // then si_pid stays 0.
    siginfo_t info{};
    const int waited = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    if (waited == 0 && info.si_pid == pid_) return true;
    if (waited != 0 && errno != EINTR) return true;  // not ours to wait for any more
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    if (pidfd_ >= 0) {
      // A pidfd becomes readable when its process ends, so this wakes at once or when the time is
      // up.
      pollfd exited{pidfd_, POLLIN, 0};
      ::poll(&exited, 1, left);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 2)));
    }
  }
}

std::optional<int> ChildProcess::WaitForExit(ChildWait limit) {
  if (pid_ <= 0) return status_;
  if (!WaitUntilExited(limit)) return std::nullopt;
  return Reap();
}

// Called once WaitUntilExited has seen the end. The group is killed before waitpid, because
// afterwards the id is free and could belong to a new process.
int ChildProcess::Reap() {
  ::kill(-pid_, SIGKILL);  // whatever the child left behind in its group
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  status_ = status;
  pid_ = -1;
  CloseFds();
  return status_;
}

// SIGTERM goes to the child alone, so that it can shut down its own helpers. The grace applies
// twice, once after each signal, so a stubborn child can take up to double that time.
int ChildProcess::Stop(ChildWait grace) {
  if (pid_ <= 0) return status_;
  ::kill(pid_, SIGTERM);
  if (!WaitUntilExited(grace)) {
    ::kill(-pid_, SIGKILL);
    // A child that outlives SIGKILL is left to the system rather than waited for without end.
    if (!WaitUntilExited(grace)) {
      pid_ = -1;
      CloseFds();
      return status_;
    }
  }
  return Reap();
}

// Each descriptor is set to -1 as it is closed, so a second call cannot close a number the system
// has since given to another file.
void ChildProcess::CloseFds() {
  if (pidfd_ >= 0) ::close(std::exchange(pidfd_, -1));
  if (piped_fd_ >= 0) ::close(std::exchange(piped_fd_, -1));
}

// The condition is tested before the clock, so it is checked at least once even with a limit of
// zero.
bool WaitUntil(const std::function<bool()>& done, ChildWait limit) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace tovi::testing
