#pragma once
// The single-instance guard: an exclusive lock on a file in the program folder, held for the
// life of the process and released by the kernel even when the process dies.

#include <filesystem>
#include <memory>
#include <string>

namespace tovi {

class InstanceLock {
 public:
  // nullptr when another instance holds the lock, or when the lock cannot be taken at all: then
  // `error` (when given) says why, naming the file; it stays empty for a lock held elsewhere.
  static std::unique_ptr<InstanceLock> TryAcquire(const std::filesystem::path& lock_file,
                                                  std::string* error = nullptr);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace tovi
