#pragma once
// The form of Base64 text that every reader decodes alike.

#include <string_view>

namespace tovi {

// Groups of four letters of the alphabet, line breaks only between groups, "=" only as the
// padding of the last group ("xx==" or "xxx="): the form every encoder writes. Readers differ
// on any other: GMime skips stray bytes and stops at the first "=", Base64Decode does neither.
bool IsCanonicalBase64(std::string_view text);

}  // namespace tovi
