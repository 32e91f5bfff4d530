#pragma once
// A received message as the relay reads it.

#include <string>

namespace tovi {

// One received message, every text in Shift_JIS.
struct FetchedMail {
  std::string subject;  // RFC 2047 decoded
  std::string sender;   // "name <address>", or the bare address
  std::string header;   // the raw header block, lines ended by CR LF
  std::string body;     // text parts decoded and in Shift_JIS, MIME structure in place
  // Non-zero when only the start of the message was read: its listed size in bytes.
  long cut_from_size = 0;
};

}  // namespace tovi
