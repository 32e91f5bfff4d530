#pragma once
// The Date field of a mail to send (RFC 5322 date-time).

#include <chrono>
#include <string>

namespace tovi {

// "Sun, 06 Nov 1994 08:49:37 +0900" in local time, the names in English whatever the locale.
std::string MailDate(std::chrono::system_clock::time_point when);

}  // namespace tovi
