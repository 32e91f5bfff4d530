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

// How many times `byte` occurs in `text`.
std::size_t CountByte(std::string_view text, char byte);

// The first position j at or after `from` where `count` (1-16) positions in a row, j and on,
// each hold the same byte as the position two after it; npos when there is none. Seven copies
// of a character in a row, of one byte or two, make such a stretch of five.
std::size_t FindPeriodTwoStretch(std::string_view text, std::size_t from, int count);

}  // namespace tovi
