// A From value is outside input, and so is what the relay sends on with it: any bytes read as
// a sender, as an envelope address without blanks around it, and as a From line.

#include "fuzz_check.h"
#include "mailformat/mail_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw = tovi::fuzz::Bytes(data, size);
  const std::string envelope = tovi::EnvelopeAddress(raw);
  tovi::fuzz::Check(envelope.empty() || (static_cast<unsigned char>(envelope.front()) > 0x20 &&
                                         static_cast<unsigned char>(envelope.back()) > 0x20));
  tovi::SenderText(raw);
  tovi::AddressText(raw);
  return 0;
}
