#pragma once
// A page source brought to Shift_JIS before it is converted to phone text.

#include <string>
#include <string_view>

namespace tovi::web {

// The code is told from the bytes (ConvertCode); where they fit EUC-JP and Shift_JIS alike, a
// page that declares EUC-JP (`charset`, lower case) is read as EUC-JP, as a browser would.
std::string PageToShiftJis(std::string_view text, std::string_view charset);

}  // namespace tovi::web
