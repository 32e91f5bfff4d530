#pragma once
// glibc iconv called directly, with no replacement of what it cannot convert: the independent
// converter that our own conversions are checked against and measured beside. Header-only, so
// the benchmarks use it without the test framework.

#include <iconv.h>

#include <optional>
#include <string>

namespace tovi::testing {

// nullopt when iconv does not know the pair, refuses a byte of `in`, or needs more than
// `bytes_per_byte` output bytes per input byte (the benchmark keeps its buffer tight).
inline std::optional<std::string> IconvReference(const char* from, const char* to,
                                                 const std::string& in,
                                                 std::size_t bytes_per_byte = 4) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * bytes_per_byte + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
  if (rc != static_cast<std::size_t>(-1)) rc = iconv(cd, nullptr, nullptr, &dst, &dst_left);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace tovi::testing
