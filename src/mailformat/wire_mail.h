#pragma once
// A mail to send, before it is composed for the wire.

#include <string>

namespace tovi {

// One mail to send, every text in Shift_JIS.
struct WireMail {
  std::string to{};
  std::string from{};           // a bare address or "name <address>"
  std::string envelope_from{};  // the SMTP MAIL FROM; empty: the address of `from`
  std::string subject{};        // may be empty
  std::string body{};           // lines separated by CR LF
  std::string header_lines{};   // extra header lines separated by CR LF
};

}  // namespace tovi
