// Small texts the relay makes for every mail: the piece number line and an envelope address
// without control characters, against the forms they were first made in.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "mail/mail_pipeline.h"
#include "mail/mail_sender.h"

namespace tovi::testing {
namespace {

TEST(MailTextPiecesTest, PieceNumberLinesAreWhatPrintfMadeOfThem) {
  const int numbers[] = {0,   1,     2,  9,  10,  11,   99,      100,
                         999, 12345, -1, -9, -10, -100, INT_MAX, INT_MIN};
  for (int k : numbers) {
    for (int n : numbers) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%2d/%2d]", k, n);
      EXPECT_EQ(PieceNumberLine(k, n), expected) << k << ' ' << n;
    }
  }
}

TEST(MailTextPiecesTest, ControlCharactersLeaveAddressesAndNothingElseDoes) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string address = "a" + std::string(1, static_cast<char>(byte)) + "b@c";
    const bool control = byte < 0x20 || byte == 0x7F;
    EXPECT_EQ(WithoutControlCharacters(address), control ? "ab@c" : address) << byte;
  }
  EXPECT_EQ(WithoutControlCharacters(""), "");
  EXPECT_EQ(WithoutControlCharacters("\r\n"), "");
  EXPECT_EQ(WithoutControlCharacters("x\r\ny\tz\x7F"), "xyz");
  EXPECT_EQ(WithoutControlCharacters(std::string("\0tovi@example.jp\0", 17)), "tovi@example.jp");
  EXPECT_EQ(WithoutControlCharacters("\x82\xA0@example.jp"), "\x82\xA0@example.jp");
}

}  // namespace
}  // namespace tovi::testing
