#pragma once
// Text files that users write reach the program as Shift_JIS. A file saved as UTF-8, as a Linux
// editor saves it (with or without a byte-order mark), is converted; a Shift_JIS or ASCII file
// stays as it is. A file that is valid UTF-8 and holds bytes above 0x7F is taken for UTF-8:
// Japanese Shift_JIS text is almost never valid UTF-8 as well.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovi {

struct UserText {
  std::string sjis{};      // the text as the program keeps it
  bool converted = false;  // it came as UTF-8
  // 1-based line numbers where a character without a Shift_JIS form became "〓".
  std::vector<std::size_t> replaced_lines{};
};

// Strictly valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) holding at
// least one byte above 0x7F.
bool IsUtf8WithHighBytes(std::string_view bytes);

UserText UserTextToSjis(std::string_view bytes);

}  // namespace tovi
