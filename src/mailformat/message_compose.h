#pragma once
// A mail to send, composed for the wire.

#include <chrono>
#include <string>

#include "mailformat/wire_mail.h"

namespace tovi {

// The mail as it goes to the SMTP server: Date, From, To, Subject, the extra header lines,
// Message-Id and a text/plain body, lines ended by CR LF. Subject, names and body are
// ISO-2022-JP when every character has a JIS X 0208 form, else UTF-8. Written directly rather
// than through GMime's object model: one text/plain part needs none, and building the objects
// cost more per mail than a near SMTP server's round trip.
std::string ComposeWireMail(const WireMail& mail, std::chrono::system_clock::time_point date);

}  // namespace tovi
