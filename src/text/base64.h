#pragma once
// The Base64 codec of RFC 2045 (standard alphabet, "=" padding), as mail and the older stored
// form of passwords use it.

#include <string>
#include <string_view>

namespace tovi {

// 4 × ceil(n / 3) characters, no line breaks.
std::string Base64Encode(std::string_view bytes);

// Line breaks between groups of four are skipped. A group whose third character is "=" yields
// one byte, whose fourth is "=" two. A character outside the alphabet counts as zero bits; a
// group cut short by the end of the text yields what its characters hold.
std::string Base64Decode(std::string_view text);

}  // namespace tovi
