#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovi {

namespace {

std::unique_ptr<InstanceLock> Refused(const std::filesystem::path& lock_file, int error_number,
                                      std::string* error) {
  if (error) {
    *error = "cannot use the lock file " + lock_file.string() + ": " + std::strerror(error_number);
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::TryAcquire(const std::filesystem::path& lock_file,
                                                       std::string* error) {
  if (error) error->clear();
  int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Refused(lock_file, errno, error);
  // flock conflicts between open file descriptions, so a second instance inside the same
  // process (as in tests) is refused exactly like one in another process.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error_number = errno;
    ::close(fd);
    if (error_number == EWOULDBLOCK) return nullptr;
    return Refused(lock_file, error_number, error);
  }
  return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() { ::close(fd_); }

}  // namespace tovi
