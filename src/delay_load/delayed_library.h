#pragma once

#include <mutex>

namespace tovi::delay_load {

// A shared library the program opens at its first call instead of at start, so that a command
// that never calls it does not pay for loading it and everything it needs.
class DelayedLibrary {
 public:
  explicit DelayedLibrary(const char* soname) : soname_(soname) {}
  DelayedLibrary(const DelayedLibrary&) = delete;
  DelayedLibrary& operator=(const DelayedLibrary&) = delete;

  // The address of `name` in the library, opened first if it is not yet (by its soname, from
  // any thread, once). A library that cannot be opened or lacks `name` ends the program with
  // a message naming it and exit status 1: the callers are a C library's functions, which
  // have no way to report that they do not exist.
  void* Symbol(const char* name);
  // Opens the library now, ahead of its first call, and tells whether it has `name`. Says
  // nothing when it cannot: the first call then reports the failure as it would have.
  bool Preload(const char* name);

  const char* soname() const { return soname_; }

 private:
  void* Handle();

  const char* soname_;
  std::once_flag opened_;
  void* handle_ = nullptr;
};

// Ends the program at once: "error: MESSAGE" as the last line on stderr, exit status 1. Other
// threads may be running, so nothing is torn down; what stdout holds is written out first.
[[noreturn]] void FailToLoad(const char* message);

}  // namespace tovi::delay_load
