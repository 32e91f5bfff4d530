// Lines arrive and leave ended by CR LF, whatever a mailer sent.

#include "mailformat/line_breaks.h"

#include <gtest/gtest.h>

namespace tovi {
namespace {

TEST(NormaliseLineBreaksTest, EndsEveryLineWithCrLf) {
  EXPECT_EQ(NormaliseLineBreaks("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(NormaliseLineBreaks("a\r\n\r\n"), "a\r\n\r\n");
  EXPECT_EQ(NormaliseLineBreaks(""), "");
}

}  // namespace
}  // namespace tovi
