#pragma once
// Encoded words for the headers of a mail to send (RFC 2047), as Japanese phones read them.

#include <cstddef>
#include <string>
#include <string_view>

namespace tovi {

// A UTF-8 header text as "B" encoded words: ISO-2022-JP when every character has a JIS X 0208
// form, else UTF-8; plain ASCII stays as it is. Folded (with kFold) between words so that no
// line passes 76 characters, the first line counting `first_line_used` for the header's name
// (at most 40 of them).
std::string EncodeWords(std::string_view utf8, std::size_t first_line_used);

}  // namespace tovi
