#pragma once
// The mail format on both sides of the transport: a received message decoded (GMime) into what
// the relay reads, and a mail to send composed for the wire. Also the two header decodings the
// message parser needs for attachment names. Shared by the server and the folder transports.

#include <chrono>
#include <string>
#include <string_view>

#include "platform/mail_transport.h"

namespace tovi {

// Subject and sender RFC 2047 decoded, the raw header block, and the body with every text leaf
// part transfer-decoded and converted from its charset into Shift_JIS; boundaries, part headers
// and the other parts stay as they came.
FetchedMail DecodeReceivedMail(std::string_view raw);

// Text in a MIME charset (ISO-2022-JP, EUC-JP, Shift_JIS, UTF-8, anything iconv knows) as
// Shift_JIS. Labels for Shift_JIS, ISO-2022-JP and EUC-JP are read as their code page 932
// supersets, so that ①, ㈱ and the like survive a mailer that labels them plainly.
std::string MimeTextToSjis(std::string_view charset, std::string_view bytes);

// A header text with RFC 2047 encoded words decoded, as Shift_JIS.
std::string DecodeHeaderWords(std::string_view raw);

// The RFC 2231 value of parameter `name` ("filename", "name") in the part's header lines,
// decoded into Shift_JIS; empty when the header has no such extended parameter.
std::string ExtendedParameter(std::string_view part_header, std::string_view name);

// The mail as it goes to the SMTP server: From, To, Subject, the extra header lines, Date,
// Message-ID and a text/plain body, lines ended by CR LF. Subject, names and body are
// ISO-2022-JP when every character has a JIS X 0208 form, else UTF-8. Written directly rather
// than through GMime's object model: one text/plain part needs none, and building the objects
// cost more per mail than a near SMTP server's round trip.
std::string ComposeWireMail(const WireMail& mail, std::chrono::system_clock::time_point date);

// The bare address of "name <address>" (or of a bare address), for the SMTP envelope.
std::string EnvelopeAddress(std::string_view from);

}  // namespace tovi
