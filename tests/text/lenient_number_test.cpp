/*
 * Checks that text is read as a number only when all of it fits, blanks and sign allowed, and
 * otherwise gives the caller's fallback.
 */
#include "text/lenient_number.h"

#include <gtest/gtest.h>

namespace tovi {
namespace {

TEST(LenientNumberTest, ReadsIntegersOrFallsBack) {
  EXPECT_EQ(ParseIntOr("50", 10), 50);
  EXPECT_EQ(ParseIntOr(" -3 ", 10), -3);
  EXPECT_EQ(ParseIntOr("+7", 10), 7);
  for (const char* bad : {"", "abc", "1.5", "12x", "99999999999", "標準"}) {
    EXPECT_EQ(ParseIntOr(bad, 1000), 1000) << bad;
  }
}

TEST(LenientNumberTest, ReadsDecimals) {
  EXPECT_DOUBLE_EQ(ParseDecimalOr("0.5", 0), 0.5);
  EXPECT_DOUBLE_EQ(ParseDecimalOr("10", 0), 10);
  // Exponents are refused: "1e3" gives the fallback 7.
  EXPECT_DOUBLE_EQ(ParseDecimalOr("1e3", 7), 7);
  EXPECT_DOUBLE_EQ(ParseDecimalOr("x", 7), 7);
}

}  // namespace
}  // namespace tovi
