#include "mailformat/message_id.h"

#include <cstdio>
#include <random>

namespace tovi {

std::string MessageId(std::chrono::system_clock::time_point when, std::string_view domain) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  const unsigned long long bits = random();
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
  char text[64];
  std::snprintf(text, sizeof text, "<%llx.%016llx@", static_cast<unsigned long long>(micros), bits);
  return text + std::string(domain) + ">";
}

}  // namespace tovi
