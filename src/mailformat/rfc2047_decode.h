#pragma once
// Encoded words in header texts (RFC 2047), read into Shift_JIS.

#include <string>
#include <string_view>

namespace tovi {

// A header text with its "=?charset?B|Q?text?=" words decoded, as Shift_JIS. Blanks between
// two encoded words are dropped; plain text around them is read as UndeclaredToSjis does; a
// word that is not well formed stays as it came.
std::string DecodeHeaderWords(std::string_view raw);

}  // namespace tovi
