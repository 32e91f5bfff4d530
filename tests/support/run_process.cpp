#include "support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace tovi::testing {
namespace {

void Drain(int fd, std::string& into, bool& open) {
  char buffer[4096];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
  } else {
    open = false;
  }
}

// Writes as much of `input` as the child's stdin takes now, closing it once all is written or
// the child has closed its end. A SIGPIPE for a child that stopped reading is held back and
// taken, so that it cannot end the test program.
void Feed(int fd, std::string_view& input, bool& open) {
  sigset_t pipe_signal, saved;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &saved);
  const ssize_t n = ::write(fd, input.data(), input.size());
  const int error = errno;
  if (n < 0 && error == EPIPE) {
    const timespec now{};
    ::sigtimedwait(&pipe_signal, nullptr, &now);
  }
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  if (n > 0) {
    input.remove_prefix(static_cast<std::size_t>(n));
  } else if (n < 0 && error != EAGAIN && error != EINTR) {
    input = {};
  }
  if (input.empty()) {
    ::close(fd);
    open = false;
  }
}

ProcessResult RunWithin(const std::vector<std::string>& argv, const std::string& stdin_text,
                        const std::map<std::string, std::string>& extra_env,
                        std::chrono::milliseconds limit, std::size_t address_space_bytes) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int in[2], out[2], err[2];
  if (::pipe(in) || ::pipe(out) || ::pipe(err)) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    for (const auto& [name, value] : extra_env) ::setenv(name.c_str(), value.c_str(), 1);
    if (address_space_bytes != 0) {
      const rlimit space{address_space_bytes, address_space_bytes};
      ::setrlimit(RLIMIT_AS, &space);
    }
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Written as the child takes it, beside reading its output: a child that writes before it
  // has read all of a large input would otherwise wait on us as we wait on it.
  std::string_view input = stdin_text;
  bool in_open = true;
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  if (input.empty()) Feed(in[1], input, in_open);
  ProcessResult result;
  bool out_open = true, err_open = true, timed_out = false;
  while (out_open || err_open) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // A program that hangs fails its test instead of holding up the whole suite.
      ::kill(pid, SIGKILL);
      timed_out = true;
      break;
    }
    pollfd fds[3] = {{out[0], static_cast<short>(out_open ? POLLIN : 0), 0},
                     {err[0], static_cast<short>(err_open ? POLLIN : 0), 0},
                     {in_open ? in[1] : -1, POLLOUT, 0}};
    if (::poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    if (out_open && (fds[0].revents & (POLLIN | POLLHUP))) Drain(out[0], result.out, out_open);
    if (err_open && (fds[1].revents & (POLLIN | POLLHUP))) Drain(err[0], result.err, err_open);
    if (in_open && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) Feed(in[1], input, in_open);
  }
  if (in_open) ::close(in[1]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.peak_resident_kb = usage.ru_maxrss;
  const auto to_duration = [](const timeval& time) {
    return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
  };
  result.processor_time = to_duration(usage.ru_utime) + to_duration(usage.ru_stime);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (timed_out) result.err += "\n(killed: still running after its time limit)";
  return result;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& stdin_text,
                         const std::map<std::string, std::string>& extra_env,
                         std::chrono::milliseconds limit) {
  return RunWithin(argv, stdin_text, extra_env, limit, 0);
}

ProcessResult RunLimitedProcess(const std::vector<std::string>& argv,
                                const std::map<std::string, std::string>& extra_env,
                                std::size_t address_space_bytes) {
  return RunWithin(argv, "", extra_env, std::chrono::minutes(2), address_space_bytes);
}

}  // namespace tovi::testing
