#pragma once
// Charsets at the mail's edge (RFC 2045 charset labels): text in whatever charset a mail
// declares, or none, brought into Shift_JIS; and the strict conversions that decide which
// charset a mail to send can be written in.

#include <string>
#include <string_view>

namespace tovi {

// Text in a MIME charset (ISO-2022-JP, EUC-JP, Shift_JIS, UTF-8, anything iconv knows) as
// Shift_JIS. Labels for Shift_JIS, ISO-2022-JP and EUC-JP are read as their code page 932
// supersets, so that ①, ㈱ and the like survive a mailer that labels them plainly. An empty,
// ASCII or unknown label is read as UndeclaredToSjis does.
std::string MimeTextToSjis(std::string_view charset, std::string_view bytes);

// A text without a declared charset: UTF-8 is recognised by being valid UTF-8, JIS and EUC-JP
// by detection; anything else is taken to be Shift_JIS already.
std::string UndeclaredToSjis(std::string_view bytes);

// Converts without any replacement; false when some character has no form in `to` (or the
// text is not valid in `from`). `out` holds what was converted up to there.
bool ConvertStrictly(const char* to, const char* from, std::string_view text, std::string& out);

// Keeps the charset modules the mail format needs loaded for the life of the program.
void PinCharsetModules();

}  // namespace tovi
