// One hexadecimal digit's value, in either letter case; anything else is no digit.

#include "text/hex_digit.h"

#include <gtest/gtest.h>

namespace tovi {
namespace {

TEST(HexValueTest, ReadsDigitsInEitherCase) {
  const std::pair<char, int> cases[] = {{'0', 0},  {'9', 9},  {'A', 10}, {'F', 15},  {'a', 10},
                                        {'f', 15}, {'G', -1}, {'g', -1}, {'/', -1},  {':', -1},
                                        {'@', -1}, {'`', -1}, {' ', -1}, {'\0', -1}, {'\x82', -1}};
  for (const auto& [c, value] : cases) EXPECT_EQ(HexValue(c), value) << c;
}

}  // namespace
}  // namespace tovi
