#pragma once
// Runs a whole program as a timed peer run: started by posix_spawn, which does not copy the
// benchmark's own address space the way fork does (with pages of several megabytes held, a fork
// costs milliseconds that would be counted against both programs alike and squeeze their
// ratio), its output discarded.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace tovi::bench {

// Whether the program ran and exited with status 0.
inline bool RunQuietly(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t discard;
  posix_spawn_file_actions_init(&discard);
  posix_spawn_file_actions_addopen(&discard, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&discard, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&discard, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &discard, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&discard);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tovi::bench
