#include "platform/process_launcher.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace tovi {

namespace {

// Starts the program; returns its pid, or -1 when it cannot start. It inherits no descriptor
// but the standard three.
pid_t Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& word : argv) pointers.push_back(const_cast<char*>(word.c_str()));
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed != 0 ? -1 : pid;
}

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

}  // namespace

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
