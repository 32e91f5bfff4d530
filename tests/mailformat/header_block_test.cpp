// The header section of a received message: where it ends, one field unfolded, and the extra
// header lines of a mail to send.

#include "mailformat/header_block.h"

#include <gtest/gtest.h>

namespace tovi {
namespace {

TEST(RawHeaderBlockTest, EndsAtTheFirstEmptyLineWithCrLfLineEnds) {
  std::size_t body = 0;
  EXPECT_EQ(RawHeaderBlock("A: 1\nB: 2\r\n\r\nbody\r\n", body), "A: 1\r\nB: 2\r\n");
  EXPECT_EQ(body, 13u);
  EXPECT_EQ(RawHeaderBlock("A: 1\n\nbody", body), "A: 1\r\n");
  EXPECT_EQ(body, 6u);
}

TEST(RawHeaderBlockTest, AMessageWithoutBodyIsAllHeader) {
  std::size_t body = 0;
  EXPECT_EQ(RawHeaderBlock("A: 1\r\nB: 2", body), "A: 1\r\nB: 2\r\n");
  EXPECT_EQ(body, 10u);
  EXPECT_EQ(RawHeaderBlock("", body), "");
  EXPECT_EQ(body, 0u);
}

struct FieldCase {
  const char* name;
  const char* value;  // the unfolded value; empty: absent
};

class HeaderFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(HeaderFieldTest, FindsTheFirstFieldUnfolded) {
  const std::string header =
      "Subject: first\r\n\tsecond\r\n third\r\n"
      "subject: another\r\n"
      "From:  a@example.jp  \r\n"
      "X-Empty:\r\n"
      "Subjects: not this\r\n"
      "To: b@example.jp\r\n";
  EXPECT_EQ(HeaderField(header, GetParam().name), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Fields, HeaderFieldTest,
                         ::testing::Values(FieldCase{"Subject", "first\tsecond third"},
                                           FieldCase{"SUBJECT", "first\tsecond third"},
                                           FieldCase{"From", "a@example.jp"},
                                           FieldCase{"X-Empty", ""},
                                           FieldCase{"To", "b@example.jp"}, FieldCase{"Cc", ""},
                                           FieldCase{"Subj", ""}));

TEST(HeaderLinesTest, SplitsNamesAndValuesAndSkipsLinesWithoutAName) {
  using Lines = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(HeaderLines("X-Mailer: Tovi \r\nErrors-To: \r\nX-Priority:1\r\n: none\r\nno colon"),
            (Lines{{"X-Mailer", "Tovi "}, {"Errors-To", ""}, {"X-Priority", "1"}}));
  EXPECT_EQ(HeaderLines("A:  two spaces"), (Lines{{"A", " two spaces"}}));
  EXPECT_TRUE(HeaderLines("").empty());
}

}  // namespace
}  // namespace tovi
