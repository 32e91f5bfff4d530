/*
 * Opens a log file that must be a regular file, appends lines to it and passes a line to another
 * sink when the file does not take it. Open finishes its checks before it makes a sink, so Write
 * starts with an open descriptor, which the destructor closes. One mutex covers the file, the
 * failure flag and the fallback.
 */
#include "platform/file_log_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/code_page.h"

namespace tovi {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::unique_ptr<FileLogSink> FileLogSink::Open(const std::filesystem::path& path, bool raw_sjis,
                                               LogSink& fallback, std::string& error) {
  // O_NONBLOCK: opening a FIFO for writing would otherwise wait for a reader.
  const int fd =
      ::open(path.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
  if (fd < 0) {
    // ENXIO: a FIFO without a reader (or a socket).
    error = errno == ELOOP   ? "is a symbolic link"
            : errno == ENXIO ? "is not a plain file"
                             : std::strerror(errno);
    return nullptr;
  }
  // Asked of the open descriptor, not the path, so the file checked is the one written even if the
  // name is changed meanwhile.
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    error = "is not a plain file";
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, O_APPEND);
  return std::unique_ptr<FileLogSink>(new FileLogSink(fd, raw_sjis, fallback));
}

FileLogSink::~FileLogSink() { ::close(fd_); }

void FileLogSink::Write(LogLevel level, std::string_view sjis_line) {
  std::string line = raw_sjis_ ? std::string(sjis_line) : SjisToUtf8(sjis_line);
  line += '\n';
  std::lock_guard lock(mutex_);
  if (WriteAll(fd_, line)) return;
  // Never cleared, so the reason is given once, while each later line still tries the file first.
  if (!failed_before_) {
    failed_before_ = true;
    fallback_.Write(LogLevel::kWarning, "[log] the log file could not be written (" +
                                            std::string(std::strerror(errno)) +
                                            "); the log goes on here");
  }
  fallback_.Write(level, sjis_line);
}

}  // namespace tovi
