#pragma once
// The body of a received message of the form most mail has, read without GMime's parser: one
// text part at the top, in a transfer encoding that needs no more than a table to undo.

#include <optional>
#include <string>
#include <string_view>

#include "mailformat/header_block.h"

namespace tovi {

// The body of a message whose header block (as RawHeaderBlock gives it) declares no
// Content-Type or one text/* type, and no transfer encoding or one of 7bit, 8bit, binary,
// quoted-printable and base64, each field once and in its plainest form: transfer-decoded, from
// its charset into Shift_JIS, lines ended by CR LF, as GMime's parser gives it. Nothing for any
// other message, and for any form whose reading by GMime is not certain to be this one.
std::optional<std::string> SimpleMessageBody(std::string_view header, std::string_view body);

inline constexpr std::string_view kContentTypeField = "Content-Type";
inline constexpr std::string_view kTransferEncodingField = "Content-Transfer-Encoding";

// The same, with those two fields of the header block already collected by
// CollectHeaderFields, for a reader that walks the block once for all it needs.
std::optional<std::string> SimpleMessageBody(std::string_view header, std::string_view body,
                                             const WantedField& content_type,
                                             const WantedField& transfer_encoding);

}  // namespace tovi
