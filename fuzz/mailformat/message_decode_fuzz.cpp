// A received message is outside input: any bytes decode, the header block ends its lines with
// CR LF, and subject and sender stay within their limit.

#include "fuzz_check.h"
#include "mailformat/message_decode.h"

using tovi::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tovi::FetchedMail mail = tovi::DecodeReceivedMail(tovi::fuzz::Bytes(data, size));
  Check(mail.header.empty() || mail.header.ends_with("\r\n"));
  Check(mail.subject.size() <= 8192 && mail.sender.size() <= 8192);
  return 0;
}
