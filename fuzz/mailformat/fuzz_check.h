#pragma once
// What the mail format fuzzers share: an invariant that fails stops the run as a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace tovi::fuzz {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace tovi::fuzz
