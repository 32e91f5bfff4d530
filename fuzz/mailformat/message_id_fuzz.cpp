// The domain of a Message-Id comes from the sender's address: any time and any domain bytes.

#include <chrono>
#include <cstring>

#include "fuzz_check.h"
#include "mailformat/message_id.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::chrono::system_clock::rep ticks = 0;
  const std::size_t used = std::min(size, sizeof ticks);
  std::memcpy(&ticks, data, used);
  const std::string_view domain = tovi::fuzz::Bytes(data + used, size - used);
  const std::string id = tovi::MessageId(
      std::chrono::system_clock::time_point(std::chrono::system_clock::duration(ticks)), domain);
  tovi::fuzz::Check(id.starts_with('<') && id.ends_with(std::string(domain) + ">"));
  return 0;
}
