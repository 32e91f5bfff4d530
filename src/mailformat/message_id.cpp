/*
 * Joins a time, random bits and a domain into one identifier, writing both numbers through the
 * same hexadecimal helper.
 */
#include "mailformat/message_id.h"

#include <random>

namespace tovi {
namespace {

// `value` in lower-case hexadecimal, at least `width` digits, as printf's "%0*llx" writes it.
void AppendHex(std::string& out, unsigned long long value, int width) {
  // Sixteen digits hold any 64-bit value; they are gathered lowest first and written out
  // backwards.
  char digits[16];
  int count = 0;
  do {
    digits[count++] = "0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value > 0);
  for (int i = count; i < width; ++i) out += '0';
  while (count > 0) out += digits[--count];
}

}  // namespace

std::string MessageId(std::chrono::system_clock::time_point when, std::string_view domain) {
  // Seeded once per thread, so that concurrent calls share no generator state.
  thread_local std::mt19937_64 random{std::random_device{}()};
  const unsigned long long bits = random();
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
  std::string id;
  // Two numbers of up to 16 digits and four punctuation marks.
  id.reserve(36 + domain.size());
  id += '<';
  AppendHex(id, static_cast<unsigned long long>(micros), 1);
  id += '.';
  AppendHex(id, bits, 16);
  id.append("@").append(domain).append(">");
  return id;
}

}  // namespace tovi
