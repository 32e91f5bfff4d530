/*
 * Writes bytes straight to the standard output descriptor, past stdio, and goes on until all are
 * taken or a failure is thrown.
 */
#include "cli/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/command_line.h"

namespace tovi::cli {

StandardOutput::StandardOutput() {
  std::fflush(stdout);
  std::signal(SIGPIPE, SIG_IGN);
}

void StandardOutput::Write(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      throw WorkError(std::string("cannot write the output: ") +
                      (n < 0 ? std::strerror(errno) : "nothing was taken"));
    }
    // A short write moves on by what was taken: 4096 of 10000 bytes leaves 5904 for the next turn.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace tovi::cli
