#pragma once
// The quoted-printable transfer encoding of a body (RFC 2045 6.7), read.

#include <string>
#include <string_view>

namespace tovi {

// "=XX" (hex digits of either case) is a byte; "=" before LF or CR LF is a soft break and goes
// with it; an "=" before two other bytes stays with them as it came; an escape cut short by the
// end of the text is dropped. Blanks at line ends are kept. This is how GMime reads the
// encoding, which the relay's readings of a body must agree with.
std::string QuotedPrintableDecode(std::string_view text);

}  // namespace tovi
