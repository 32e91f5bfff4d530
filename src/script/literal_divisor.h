#pragma once
// Division and remainder by a divisor known when an expression is compiled, done with a
// multiplication by a precomputed magic number and a shift instead of the hardware division,
// which costs several times the rest of a loop's step. The signed method of Hacker's Delight
// (10-1), for 64 bits; it gives exactly what C++'s truncating `/` and `%` give for every
// dividend. The divisors 0, 1 and -1 have no magic number: they stay with the plain operator,
// which raises the error or wraps as it always did.

#include <cstdint>
#include <optional>

namespace tovi::script {

struct LiteralDivisor {
  std::int64_t divisor = 0;
  std::int64_t magic = 0;
  // What the high half of the product still needs of the dividend: +1 adds it, -1 subtracts it.
  std::int8_t correction = 0;
  std::uint8_t shift = 0;
};

inline std::optional<LiteralDivisor> MakeLiteralDivisor(std::int64_t divisor) {
  if (divisor >= -1 && divisor <= 1) return std::nullopt;
  constexpr std::uint64_t kTwo63 = std::uint64_t{1} << 63;
  const auto bits = static_cast<std::uint64_t>(divisor);
  const std::uint64_t absolute = divisor < 0 ? 0 - bits : bits;
  const std::uint64_t t = kTwo63 + (bits >> 63);
  const std::uint64_t absolute_nc = t - 1 - t % absolute;
  int p = 63;
  std::uint64_t q1 = kTwo63 / absolute_nc;
  std::uint64_t r1 = kTwo63 - q1 * absolute_nc;
  std::uint64_t q2 = kTwo63 / absolute;
  std::uint64_t r2 = kTwo63 - q2 * absolute;
  std::uint64_t delta = 0;
  do {
    ++p;
    q1 *= 2;
    r1 *= 2;
    if (r1 >= absolute_nc) {
      ++q1;
      r1 -= absolute_nc;
    }
    q2 *= 2;
    r2 *= 2;
    if (r2 >= absolute) {
      ++q2;
      r2 -= absolute;
    }
    delta = absolute - r2;
  } while (q1 < delta || (q1 == delta && r1 == 0));
  const std::uint64_t magic = divisor < 0 ? 0 - (q2 + 1) : q2 + 1;
  LiteralDivisor result;
  result.divisor = divisor;
  result.magic = static_cast<std::int64_t>(magic);
  if (divisor > 0 && result.magic < 0) result.correction = 1;
  if (divisor < 0 && result.magic > 0) result.correction = -1;
  result.shift = static_cast<std::uint8_t>(p - 64);
  return result;
}

[[gnu::always_inline]] inline std::int64_t QuotientBy(const LiteralDivisor& d, std::int64_t n) {
  __extension__ using Wide = __int128;
  auto high = static_cast<std::uint64_t>(static_cast<std::int64_t>((Wide{d.magic} * n) >> 64));
  const auto bits = static_cast<std::uint64_t>(n);
  if (d.correction > 0) high += bits;
  if (d.correction < 0) high -= bits;
  const std::int64_t q = static_cast<std::int64_t>(high) >> d.shift;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(q) +
                                   (static_cast<std::uint64_t>(q) >> 63));
}

[[gnu::always_inline]] inline std::int64_t RemainderBy(const LiteralDivisor& d, std::int64_t n) {
  const auto product =
      static_cast<std::uint64_t>(QuotientBy(d, n)) * static_cast<std::uint64_t>(d.divisor);
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(n) - product);
}

}  // namespace tovi::script
