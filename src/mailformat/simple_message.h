#pragma once
// The body of a received message of the form most mail has, read without GMime's parser: one
// text part at the top, in a transfer encoding that needs no more than a table to undo.

#include <optional>
#include <string>
#include <string_view>

namespace tovi {

// The body of a message whose header block (as RawHeaderBlock gives it) declares no
// Content-Type or one text/* type, and no transfer encoding or one of 7bit, 8bit, binary,
// quoted-printable and base64, each field once and in its plainest form: transfer-decoded, from
// its charset into Shift_JIS, lines ended by CR LF, as GMime's parser gives it. Nothing for any
// other message, and for any form whose reading by GMime is not certain to be this one.
std::optional<std::string> SimpleMessageBody(std::string_view header, std::string_view body);

}  // namespace tovi
