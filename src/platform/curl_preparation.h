#pragma once
// libcurl made ready ahead of a command's first transfer.

#include <thread>

namespace tovi {

// Loads libcurl and sets up its global state on a thread of its own, so that a command that
// will transfer does so while it reads its settings instead of at its first connection. A
// library that cannot be loaded is not reported here: the first transfer reports it as it
// would have. The destructor waits for the thread.
class CurlPreparation {
 public:
  CurlPreparation();
  ~CurlPreparation();
  CurlPreparation(const CurlPreparation&) = delete;
  CurlPreparation& operator=(const CurlPreparation&) = delete;

 private:
  std::thread thread_;
};

}  // namespace tovi
