// The header section of a received message: where it ends, one field unfolded, and the extra
// header lines of a mail to send.

#include "mailformat/header_block.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "text/sjis.h"

namespace tovi {
namespace {

TEST(RawHeaderBlockTest, EndsAtTheFirstEmptyLineWithCrLfLineEnds) {
  std::size_t body = 0;
  EXPECT_EQ(RawHeaderBlock("A: 1\nB: 2\r\n\r\nbody\r\n", body), "A: 1\r\nB: 2\r\n");
  EXPECT_EQ(body, 13u);
  EXPECT_EQ(RawHeaderBlock("A: 1\n\nbody", body), "A: 1\r\n");
  EXPECT_EQ(body, 6u);
}

// With no empty line the offset is the input's size, here 6 + 4 = 10, so nothing is left over for
// a body. The unfinished last line still gets its CR LF in the block.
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
  // Unfolding drops only the line breaks and keeps the tab or space that began each continuation.
  // `Subjects` here and `Subj` among the cases catch a comparison that stops at a common prefix.
  const std::string header =
      "Subject: first\r\n\tsecond\r\n third\r\n"
      "subject: another\r\n"
      "From:  a@example.jp  \r\n"
      "X-Empty:\r\n"
      "Subjects: not this\r\n"
      "To: b@example.jp\r\n";
  EXPECT_EQ(HeaderField(header, GetParam().name), GetParam().value);
}

// An absent field and one without a value both read as an empty string, so Cc and X-Empty expect
// the same.
INSTANTIATE_TEST_SUITE_P(Fields, HeaderFieldTest,
                         ::testing::Values(FieldCase{"Subject", "first\tsecond third"},
                                           FieldCase{"SUBJECT", "first\tsecond third"},
                                           FieldCase{"From", "a@example.jp"},
                                           FieldCase{"X-Empty", ""},
                                           FieldCase{"To", "b@example.jp"}, FieldCase{"Cc", ""},
                                           FieldCase{"Subj", ""}));

// The field as reading the block line by line gives it, which HeaderField once did.
std::string FieldByLines(std::string_view header, std::string_view name) {
  const std::vector<std::string> lines = SplitLines(header);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // The length test comes first because it makes `line[name.size()]` a valid index; a line as
    // long as the name has no room for the colon.
    if (line.size() <= name.size() || line[name.size()] != ':' ||
        !SjisEqualsNoCase(std::string_view(line).substr(0, name.size()), name)) {
      continue;
    }
    std::string value = line.substr(name.size() + 1);
    // An empty line ends the field, and testing for it first keeps `lines[j][0]` in range.
    for (std::size_t j = i + 1;
         j < lines.size() && !lines[j].empty() && (lines[j][0] == ' ' || lines[j][0] == '\t');
         ++j) {
      value += lines[j];
    }
    // The first matching line decides even when its value is empty; later fields of the same name
    // are not looked at. Blanks go only at the two ends of the joined value.
    return std::string(TrimBlanks(value));
  }
  return {};
}

TEST(HeaderFieldTest, ReadsAsTheLineByLineReadingOverRandomBlocks) {
  std::mt19937 random(5322);
  // Colons, tabs, CR and LF stand twice so that short blocks often hold fields, folds and empty
  // lines. The fixed seed repeats the same blocks on each run.
  const std::string alphabet = "aAb:: \t\t\r\n\r\n\x82\xa0";
  for (int i = 0; i < 20000 && !HasFailure(); ++i) {
    std::string header;
    for (std::size_t k = random() % 24; k > 0; --k) header += alphabet[random() % alphabet.size()];
    for (const char* name : {"a", "A", "ab", "\x82"}) {
      EXPECT_EQ(HeaderField(header, name), FieldByLines(header, name)) << "[" << header << "]";
    }
  }
}

// How many lines, as SplitLines cuts them, start a field `name`.
int FieldCountByLines(std::string_view header, std::string_view name) {
  int count = 0;
  for (const std::string& line : SplitLines(header)) {
    if (line.size() > name.size() && line[name.size()] == ':' &&
        SjisEqualsNoCase(std::string_view(line).substr(0, name.size()), name)) {
      ++count;
    }
  }
  return count;
}

void ExpectCollectedAsReadOneByOne(std::string_view header,
                                   std::initializer_list<std::string_view> names) {
  std::vector<WantedField> fields;
  for (std::string_view name : names) fields.push_back(WantedField{.name = name});
  CollectHeaderFields(header, fields);
  // The count tells apart what the value cannot: `Subject:` alone gives an empty value and a count
  // of 1, a missing field an empty value and 0.
  for (const WantedField& field : fields) {
    EXPECT_EQ(field.value, HeaderField(header, field.name)) << field.name << " [" << header << "]";
    EXPECT_EQ(field.count, FieldCountByLines(header, field.name))
        << field.name << " [" << header << "]";
  }
}

TEST(CollectHeaderFieldsTest, GivesEachFieldAsHeaderFieldAndCountsItsLines) {
  // In the last block Subject counts 0: one line has `s` where the colon should be, one ends there
  // and one has a blank.
  for (const char* header :
       {"", "Subject: first\r\n\tsecond\r\n third\r\nsubject: another\r\nFROM:  a  \r\n",
        "From: a\r\n\tSubject: folded, not a field\r\nSubject:\r\n",
        "Content-Type: text/plain\r\ncontent-type: text/html\r\nContent-Transfer-Encoding:\r\n",
        "Subject: a\rFrom: lone CR\r\nSubject: b\nFrom: lone LF\r\n", ":\r\n: Subject\r\n\r\n",
        "Subjects: not this\r\nSubject\r\nSubject :x\r\n From: blank first\r\n"}) {
    ExpectCollectedAsReadOneByOne(
        header, {"Subject", "From", "Content-Type", "Content-Transfer-Encoding", "To"});
  }
}

TEST(CollectHeaderFieldsTest, ReadsAsHeaderFieldOverRandomBlocks) {
  std::mt19937 random(2045);
  const std::string alphabet = "aAbB:: \t\t\r\n\r\n\x82\xa0";
  for (int i = 0; i < 20000 && !HasFailure(); ++i) {
    std::string header;
    for (std::size_t k = random() % 32; k > 0; --k) header += alphabet[random() % alphabet.size()];
    ExpectCollectedAsReadOneByOne(header, {"a", "ab", "b", "\x82"});
    // The same block again with the names in another order and case, so the result must not depend
    // on how the wanted fields are listed.
    ExpectCollectedAsReadOneByOne(header, {"B", "A"});
  }
}

// Just one blank after the colon is taken off and the rest of the value is kept, trailing blank
// included, unlike HeaderField, which trims both ends.
TEST(HeaderLinesTest, SplitsNamesAndValuesAndSkipsLinesWithoutAName) {
  using Lines = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(HeaderLines("X-Mailer: Tovi \r\nErrors-To: \r\nX-Priority:1\r\n: none\r\nno colon"),
            (Lines{{"X-Mailer", "Tovi "}, {"Errors-To", ""}, {"X-Priority", "1"}}));
  EXPECT_EQ(HeaderLines("A:  two spaces"), (Lines{{"A", " two spaces"}}));
  EXPECT_TRUE(HeaderLines("").empty());
}

}  // namespace
}  // namespace tovi
