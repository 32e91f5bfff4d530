#include "delay_load/delayed_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace tovi::delay_load {

void* DelayedLibrary::Handle() {
  std::call_once(opened_, [this] {
    // RTLD_NOW: a missing symbol fails here, naming the library, not at a later call.
    // RTLD_GLOBAL: the library's symbols join the program's, as if it were linked with it.
    handle_ = dlopen(soname_, RTLD_NOW | RTLD_GLOBAL);
    if (!handle_) {
      const char* reason = dlerror();
      FailToLoad((std::string("this command needs the library ") + soname_ +
                  ", which could not be loaded" + (reason ? std::string(": ") + reason : ""))
                     .c_str());
    }
  });
  return handle_;
}

void* DelayedLibrary::Symbol(const char* name) {
  void* address = dlsym(Handle(), name);
  if (!address) {
    FailToLoad((std::string("the library ") + soname_ + " has no " + name +
                " (an older version than this tovi was built for?)")
                   .c_str());
  }
  return address;
}

bool DelayedLibrary::Preload(const char* name) {
  // A handle of its own, never closed: the library stays loaded for the first call to find.
  void* handle = dlopen(soname_, RTLD_NOW | RTLD_GLOBAL);
  return handle && dlsym(handle, name);
}

void FailToLoad(const char* message) {
  std::fflush(nullptr);
  const std::string line = std::string("error: ") + message + "\n";
  // One write, so that the line stays whole beside another thread's output.
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  _exit(1);
}

}  // namespace tovi::delay_load
