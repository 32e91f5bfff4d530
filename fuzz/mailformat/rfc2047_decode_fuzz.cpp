// Received header texts are outside input: any bytes decode, and a printable ASCII text
// without an encoded word comes back as it was.

#include <algorithm>

#include "fuzz_check.h"
#include "mailformat/rfc2047_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw = tovi::fuzz::Bytes(data, size);
  const std::string decoded = tovi::DecodeHeaderWords(raw);
  const bool printable =
      std::all_of(raw.begin(), raw.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
  if (printable && raw.find("=?") == std::string_view::npos) tovi::fuzz::Check(decoded == raw);
  return 0;
}
