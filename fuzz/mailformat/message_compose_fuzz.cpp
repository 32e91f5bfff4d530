// A mail to send carries texts of received mail (subject, sender, body): any bytes in every
// field compose, with the header ended by an empty line.

#include <chrono>
#include <string>

#include "fuzz_check.h"
#include "mailformat/message_compose.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The fields, separated by NUL bytes: to, from, subject, body, extra header lines.
  std::string fields[5];
  std::size_t field = 0;
  for (const char c : tovi::fuzz::Bytes(data, size)) {
    if (c == '\0' && field < 4) {
      ++field;
    } else {
      fields[field] += c;
    }
  }
  const tovi::WireMail mail{.to = fields[0],
                            .from = fields[1],
                            .subject = fields[2],
                            .body = fields[3],
                            .header_lines = fields[4]};
  const std::string wire = tovi::ComposeWireMail(mail, std::chrono::system_clock::now());
  tovi::fuzz::Check(wire.find("\r\n\r\n") != std::string::npos);
  return 0;
}
