#pragma once
// Mailbox addresses (RFC 5322 "name <address>") on both sides: the sender of a received mail
// for the relay, the From and To of a mail to send, and the bare address for the envelope.

#include <string>
#include <string_view>

namespace tovi {

// The bare address of "name <address>" (or of a bare address), for the SMTP envelope.
std::string EnvelopeAddress(std::string_view from);

// A received From value as "name <address>", or the bare address, in Shift_JIS; a value that
// is no address is its decoded text as it stands.
std::string SenderText(std::string_view from_value);

// A Shift_JIS "name <address>" (or bare address) as the From and To lines write it: a
// non-ASCII name in encoded words, a name with specials quoted.
std::string AddressText(std::string_view sjis);

}  // namespace tovi
