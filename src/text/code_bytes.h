#pragma once
// The byte tests the character-code routines (detection, conversion steps) share.

#include <cstddef>
#include <string_view>

namespace tovi::code_bytes {

using Byte = unsigned char;

inline constexpr Byte kEsc = 0x1B;

inline Byte At(std::string_view text, std::size_t i) { return static_cast<Byte>(text[i]); }

inline bool InRange(Byte b, Byte low, Byte high) { return b >= low && b <= high; }

}  // namespace tovi::code_bytes
