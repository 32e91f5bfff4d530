#pragma once
// Byte-string search that does not slow down on the bytes Japanese text is full of. memmem and
// memchr on the first byte both stop at every lead byte 0x81-0x83 when the needle starts with
// one; looking for the first two bytes side by side, sixteen positions at a time, passes over
// nearly all of them.

#include <cstddef>
#include <string_view>

namespace tovi {

// The first position at or after `from` where `needle` (not empty) occurs byte for byte,
// regardless of character boundaries; npos when there is none.
std::size_t FindBytes(std::string_view haystack, std::string_view needle, std::size_t from);

}  // namespace tovi
