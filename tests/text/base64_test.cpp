/*
 * Checks Base64Encode and Base64Decode against known pairs, line breaks and cut-off input.
 */
#include "text/base64.h"

#include <gtest/gtest.h>

namespace tovi {
namespace {

TEST(Base64Test, EncodesWithPaddingAndNoLineBreaks) {
  struct Case {
    std::string bytes, text;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.bytes), c.text);
    EXPECT_EQ(Base64Decode(c.text), c.bytes);
  }
}

TEST(Base64Test, DecodesAcrossLineBreaksBetweenGroups) {
  EXPECT_EQ(Base64Decode("Zm9v\r\nYmFy\r\nZg==\r\n"), "foobarf");
  // The length 3 is needed because the text starts with a NUL byte.
  EXPECT_EQ(Base64Decode(Base64Encode(std::string("\0\xFF\x80", 3))), std::string("\0\xFF\x80", 3));
}

TEST(Base64Test, TruncatedGroupYieldsWhatItHolds) {
  // The spare "Yg" carries 12 bits, so one whole byte, "b"; a lone "Z" has 6, too few.
  EXPECT_EQ(Base64Decode("Zm9vYg"), "foob");
  EXPECT_EQ(Base64Decode("Z"), "");
}

}  // namespace
}  // namespace tovi
