// Division by a literal divisor through its magic number must give what the plain operators give
// for every dividend: the edges of the range, the neighbours of multiples of the divisor, and
// random ones, over small, large, negative and power-of-two divisors and random ones.

#include "script/literal_divisor.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace tovi::script {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

std::vector<std::int64_t> EdgeValues() {
  std::vector<std::int64_t> values = {kMin, kMin + 1, kMax, kMax - 1, 0, 1, -1, 2, -2, 3, -3};
  for (int bit = 1; bit < 63; ++bit) {
    const std::int64_t power = std::int64_t{1} << bit;
    for (std::int64_t near : {power - 1, power, power + 1}) {
      values.push_back(near);
      values.push_back(-near);
    }
  }
  for (std::int64_t n = 4; n <= 100; ++n) values.insert(values.end(), {n, -n});
  for (std::int64_t n :
       std::initializer_list<std::int64_t>{1000, 1000000, 1000000007, 3037000499, 6700417}) {
    values.insert(values.end(), {n, -n, kMax / n, kMin / n});
  }
  return values;
}

// Dividends near multiples of the divisor and the range ends, where a wrong rounding shows.
std::vector<std::int64_t> DividendsFor(std::int64_t divisor, std::mt19937_64& random) {
  std::vector<std::int64_t> dividends = EdgeValues();
  for (std::int64_t multiple : {kMax / divisor, kMin / divisor, std::int64_t{1}, std::int64_t{-1},
                                std::int64_t{12345}, std::int64_t{-12345}}) {
    const auto product = static_cast<std::uint64_t>(multiple) * static_cast<std::uint64_t>(divisor);
    for (std::uint64_t off : {std::uint64_t{0}, std::uint64_t{1}, ~std::uint64_t{0}}) {
      dividends.push_back(static_cast<std::int64_t>(product + off));
    }
  }
  for (int n = 0; n < 2000; ++n) {
    const auto value = static_cast<std::int64_t>(random());
    dividends.push_back(value);
    dividends.push_back(value >> (n % 64));
  }
  return dividends;
}

void ExpectLikeTheOperators(std::int64_t divisor, std::mt19937_64& random) {
  const std::optional<LiteralDivisor> magic = MakeLiteralDivisor(divisor);
  ASSERT_TRUE(magic.has_value()) << divisor;
  for (std::int64_t n : DividendsFor(divisor, random)) {
    ASSERT_EQ(QuotientBy(*magic, n), n / divisor) << n << " div " << divisor;
    ASSERT_EQ(RemainderBy(*magic, n), n % divisor) << n << " mod " << divisor;
  }
}

TEST(LiteralDivisor, EdgeDivisorsGiveWhatTheOperatorsGive) {
  std::mt19937_64 random(20261220);
  for (std::int64_t divisor : EdgeValues()) {
    if (divisor >= -1 && divisor <= 1) continue;
    ExpectLikeTheOperators(divisor, random);
  }
}

TEST(LiteralDivisor, RandomDivisorsGiveWhatTheOperatorsGive) {
  std::mt19937_64 random(7);
  for (int n = 0; n < 400; ++n) {
    const auto divisor = static_cast<std::int64_t>(random()) >> (n % 63);
    if (divisor >= -1 && divisor <= 1) continue;
    ExpectLikeTheOperators(divisor, random);
  }
}

TEST(LiteralDivisor, ZeroAndUnitDivisorsStayWithThePlainOperator) {
  for (std::int64_t divisor : {-1, 0, 1}) EXPECT_FALSE(MakeLiteralDivisor(divisor)) << divisor;
}

}  // namespace
}  // namespace tovi::script
