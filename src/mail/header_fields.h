#pragma once
// Header fields of a raw header block, as a mail program reads them.

#include <string>
#include <string_view>
#include <vector>

namespace tovi {

// The values of every field called `name` (letter case ignored) in a header block whose lines
// end in CR LF or LF, top to bottom, each unfolded (continuation lines joined, the line breaks
// dropped) and trimmed.
std::vector<std::string> HeaderFieldValues(std::string_view header, std::string_view name);

}  // namespace tovi
