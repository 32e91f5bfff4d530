// A part's header lines are outside input: any bytes, for either parameter name.

#include "fuzz_check.h"
#include "mailformat/rfc2231.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw = tovi::fuzz::Bytes(data, size);
  tovi::ExtendedParameter(raw, "filename");
  tovi::ExtendedParameter(raw, "name");
  return 0;
}
