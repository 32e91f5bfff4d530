#pragma once
// Conversion between UTF-8 (the command line, source literals, the GUI's side) and code page 932
// Shift_JIS (everything inside the program). A character that has no form on the other side
// becomes "〓" (GETA MARK), so nothing is dropped silently.

#include <string>
#include <string_view>

namespace tovi {

// The Shift_JIS bytes of "〓".
inline constexpr std::string_view kSjisGeta = "\x81\xAC";

// True when some byte is 0x80 or above, that is, the text is not plain ASCII (which code page
// 932 and UTF-8 share byte for byte).
bool HasHighBytes(std::string_view text);

std::string Utf8ToSjis(std::string_view utf8);
std::string SjisToUtf8(std::string_view sjis);
// The same, appended to `out`.
void AppendSjisAsUtf8(std::string_view sjis, std::string& out);
// Opens the calling thread's converters between Shift_JIS and UTF-8 now rather than at their
// first use, which loads their modules.
void PrepareSjisConversion();

// Converts from any charset glibc iconv knows into Shift_JIS; unknown charsets and bytes that
// are not valid in `charset` give "〓" per bad byte. Returns false when the charset is unknown
// (the text is then copied as it came).
bool ConvertToSjis(std::string_view charset, std::string_view text, std::string& out);

// Converts Shift_JIS into `charset`; a character without a form there becomes that charset's
// form of "〓" (or "?" when it has none either). Returns false when the charset is unknown.
bool ConvertFromSjis(std::string_view charset, std::string_view sjis, std::string& out);

}  // namespace tovi
