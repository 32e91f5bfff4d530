#pragma once
// The single-instance guard: an exclusive lock on a file in the program folder, held for the
// life of the process and released by the kernel even when the process dies.

#include <filesystem>
#include <memory>

namespace tovi {

class InstanceLock {
 public:
  // nullptr when another instance holds the lock (or the file cannot be opened).
  static std::unique_ptr<InstanceLock> TryAcquire(const std::filesystem::path& lock_file);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace tovi
