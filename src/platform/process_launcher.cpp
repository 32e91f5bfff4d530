/*
 * Starts programs with posix_spawn and reports their exit code, and for RunForOutput also what
 * they wrote. RunForOutput hands pipe ends to Spawn, drains the pipes in CollectOutput, gives
 * WaitForEnd what is left of the same deadline, and then lets WaitFor reap the program.
 * PosixProcessLauncher builds its arguments with SplitCommandLine, uses the same Spawn, and either
 * waits or passes the pid to ReapLater. A started pid has one reaper, WaitFor, called directly or
 * on ReapLater's thread.
 */
#include "platform/process_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace tovi {

namespace {

// What the program's standard descriptors are; -1 keeps the caller's own.
struct StandardFiles {
  int in = -1;
  int out = -1;
  int err = -1;
};

// Starts the program; returns its pid, or -1 when it cannot start. It inherits no descriptor
// but the standard three.
pid_t Spawn(const std::vector<std::string>& argv, StandardFiles files = {}) {
  std::vector<char*> pointers;
  // The pointers borrow the text of argv, which outlives the spawn call; the null pointer after
  // them ends the list.
  for (const std::string& word : argv) pointers.push_back(const_cast<char*>(word.c_str()));
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int standard[] = {files.in, files.out, files.err};
  for (int fd = 0; fd < 3; ++fd) {
    if (standard[fd] >= 0) posix_spawn_file_actions_adddup2(&actions, standard[fd], fd);
  }
  // File actions run in the order they were added, so this must follow the dup2 calls: earlier, it
  // would close the pipe ends before they were copied to 0, 1 and 2.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed != 0 ? -1 : pid;
}

// Blocks until the program ends and reaps it, retrying when a signal interrupts the wait. A
// program ended by SIGKILL (9) gives 128 + 9 = 137.
int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

// A program not waited for is reaped in the background, so it leaves no zombie behind.
void ReapLater(pid_t pid) {
  std::thread([pid] { WaitFor(pid); }).detach();
}

// Reads the two pipes until both end or `deadline` passes; false when it passed.
bool CollectOutput(int out_fd, int err_fd, std::chrono::steady_clock::time_point deadline,
                   std::size_t max_bytes, ProgramOutput& output) {
  pollfd watched[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* targets[2] = {&output.out, &output.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Waits for both pipes at once, because reading one to its end first could leave the program
    // blocked on the other once that pipe is full.
    const int ready = ::poll(watched, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return false;
    for (int i = 0; i < 2 && ready > 0; ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // poll skips negative descriptors, so an ended pipe no longer wakes the loop; the caller
        // still closes the real descriptor.
        watched[i].fd = -1;
        --open;
        continue;
      }
      // Bytes past the limit are read but dropped, so the program can go on writing. With
      // max_bytes 5000 and 4096 held, room is 904; after that it is 0.
      const std::size_t room = max_bytes - std::min(max_bytes, targets[i]->size());
      targets[i]->append(buffer, std::min(room, static_cast<std::size_t>(got)));
    }
  }
  return true;
}

// Waits for the program to end until `deadline`; false when it passed first.
bool WaitForEnd(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  // The pidfd becomes readable when the program ends, which allows a timed wait without reaping
  // it; the pid stays valid for the kill and WaitFor that follow.
  const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) return true;  // the wait that follows blocks instead
  pollfd watched{process, POLLIN, 0};
  int ready = 0;
  do {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left is worked out anew after each interruption, so signals cannot stretch the
    // deadline; 0 counts as passed.
    ready = left.count() > 0 ? ::poll(&watched, 1, static_cast<int>(left.count())) : 0;
  } while (ready < 0 && errno == EINTR);
  ::close(process);
  return ready > 0;
}

}  // namespace

ProgramOutput RunForOutput(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                           std::size_t max_bytes) {
  ProgramOutput output;
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  const int empty_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (argv.empty() || empty_input < 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    // Descriptors start at -1, so only those opened before the failure are closed.
    for (int fd : {empty_input, out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      if (fd >= 0) ::close(fd);
    }
    return output;
  }
  const pid_t pid = Spawn(argv, {empty_input, out_pipe[1], err_pipe[1]});
  // The parent must drop its write ends, or the pipes would never report their end and
  // CollectOutput would run to the deadline.
  for (int fd : {empty_input, out_pipe[1], err_pipe[1]}) ::close(fd);
  if (pid >= 0) {
    output.started = true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A program that closed its output may still run: it too has until the deadline.
    output.timed_out = !CollectOutput(out_pipe[0], err_pipe[0], deadline, max_bytes, output) ||
                       !WaitForEnd(pid, deadline);
    // Must come before WaitFor, which has no time limit of its own. Output collected so far is
    // kept.
    if (output.timed_out) ::kill(pid, SIGKILL);
    output.exit_code = WaitFor(pid);
  }
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  return output;
}

// Splits in one pass, with in_word telling an empty quoted word from no word at all. The line a "b
// ""c"" d" "" gives three words: a, then b "c" d, then an empty one. A quotation mark left open
// groups everything up to the end of the line.
std::vector<std::string> SplitCommandLine(const std::string& command_line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (std::size_t i = 0; i < command_line.size(); ++i) {
    const char c = command_line[i];
    if (c == '"') {
      if (quoted && i + 1 < command_line.size() && command_line[i + 1] == '"') {
        word += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

std::int64_t PosixProcessLauncher::Run(const std::string& path, const std::string& command_line,
                                       bool wait) {
  if (path.empty()) return 0;
  std::vector<std::string> argv{path};
  for (std::string& word : SplitCommandLine(command_line)) argv.push_back(std::move(word));
  const pid_t pid = Spawn(argv);
  if (pid < 0) return 0;
  if (!wait) {
    // Nobody will ask for this pid again, so the background thread takes over reaping it.
    ReapLater(pid);
    return -1;
  }
  return WaitFor(pid);
}

std::int64_t PosixProcessLauncher::Open(const std::string& path, const std::string& parameters) {
  if (path.empty()) return 2;
  std::vector<std::string> argv;
  if (parameters.empty()) {
    argv = {"xdg-open", path};
  } else {
    argv = {path};
    for (std::string& word : SplitCommandLine(parameters)) argv.push_back(std::move(word));
  }
  const pid_t pid = Spawn(argv);
  if (pid < 0) return 2;
  ReapLater(pid);
  return 33;
}

}  // namespace tovi
