#pragma once
// The Message-Id field of a mail to send (RFC 5322 msg-id).

#include <chrono>
#include <string>
#include <string_view>

namespace tovi {

// "<time.random@domain>": the time in microseconds and 64 random bits, both in hexadecimal, so
// that two mails never share one even when sent in the same microsecond.
std::string MessageId(std::chrono::system_clock::time_point when, std::string_view domain);

}  // namespace tovi
