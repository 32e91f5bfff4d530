#pragma once
// Counts the nesting of blocks and sub-expressions, so that a script nested deeply enough to
// exhaust the stack ends with an error instead of a crash.

#include "script/messages.h"
#include "script/poor_pascal.h"

namespace tovi::script {

class DepthGuard {
 public:
  // Each level costs a handful of frames; 256 levels stay far inside a thread's stack even in
  // sanitizer builds, and no script that anyone writes by hand nests that deep.
  static constexpr int kMaxDepth = TPoorPascal::kMaxDepth;

  explicit DepthGuard(TPoorPascal& interpreter) : depth_(interpreter.depth_) {
    if (++depth_ > kMaxDepth) {
      --depth_;
      Fail(msg::TooDeep());
    }
  }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace tovi::script
