// Any time the clock can hold gives a date of the one fixed shape.

#include <chrono>
#include <cstring>

#include "fuzz_check.h"
#include "mailformat/mail_date.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::chrono::system_clock::rep ticks = 0;
  std::memcpy(&ticks, data, std::min(size, sizeof ticks));
  const std::string date = tovi::MailDate(
      std::chrono::system_clock::time_point(std::chrono::system_clock::duration(ticks)));
  // "Sun, 06 Nov 1994 08:49:37 +0900"
  tovi::fuzz::Check(date.size() == 31 && date[3] == ',' && (date[26] == '+' || date[26] == '-'));
  return 0;
}
