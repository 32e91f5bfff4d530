// A received message's header section is outside input: the block ends where the body starts,
// every line ended by CR LF; a field's value is one line; header lines name what they carry.

#include "fuzz_check.h"
#include "mailformat/header_block.h"

using tovi::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw = tovi::fuzz::Bytes(data, size);
  std::size_t body_offset = 0;
  const std::string header = tovi::RawHeaderBlock(raw, body_offset);
  Check(body_offset <= raw.size());
  Check(header.empty() || header.ends_with("\r\n"));
  Check(header.find("\r\n\r\n") == std::string::npos);
  for (const char* name : {"Subject", "From", "Content-Type"}) {
    const std::string value = tovi::HeaderField(header, name);
    Check(value.find_first_of("\r\n") == std::string::npos);
  }
  for (const auto& [name, value] : tovi::HeaderLines(raw)) {
    Check(!name.empty() && name.find(':') == std::string::npos);
    Check(name.find_first_of("\r\n") == std::string::npos);
    Check(value.find_first_of("\r\n") == std::string::npos);
  }
  return 0;
}
