// Reading LIST lines of several servers' layouts, and the newer-than rule.

#include "workshop/distribution_listing.h"

#include <gtest/gtest.h>

namespace tovi {
namespace {

// Checks how lines of an FTP directory listing become names and times, and when a server copy
// counts as newer than a local one. The table feeds one line of each layout through ParseListing
// against a fixed day, because lines without a year get theirs from that day. The remaining tests
// cover lines that are passed over, a month that cannot be read, and the comparison in
// ServerCopyIsNewer. That comparison depends on date_only, which the parser sets when a line shows
// a year in place of a time.
constexpr CivilTime kToday{2026, 12, 20, 9, 0};

// One line of a listing with what must be read from it. Where date_only is true the hour and
// minute are zero, since the line gives none.
struct LayoutCase {
  const char* layout;
  std::string line;
  std::string name;
  CivilTime time;
  bool date_only;
};

class ListingLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ListingLayoutTest, ReadsNameAndTime) {
  const LayoutCase& c = GetParam();
  ParsedListing listing = ParseListing({c.line}, kToday);
  // bad_month is an optional holding the text that could not be read as a month. It is
  // dereferenced for the message only when the check fails, and then it has a value.
  ASSERT_FALSE(listing.bad_month) << *listing.bad_month;
  // This has to be an ASSERT, because the lines below index the first entry.
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries[0].name, c.name);
  EXPECT_EQ(listing.entries[0].time, c.time);
  EXPECT_EQ(listing.entries[0].date_only, c.date_only);
}

// The layout text becomes the test's name, so each must be unique and made of letters and digits.
// Seen from 20 December 2026, "Nov 30 23:59" lies behind and stays in 2026, while "Dec 24 10:00"
// would lie ahead and becomes 2025. In the Dos line the year 02 is read as 2002 and 04:05PM as
// 16:05.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ListingLayoutTest,
    ::testing::Values(
        // The date at characters 42-53, the name from 55.
        LayoutCase{"Fixed",
                   "-rw-r--r--  1 owner    group        1234 Dec 19 04:00 NEWS.KPX",
                   "NEWS.KPX",
                   {2026, 12, 19, 4, 0},
                   false},
        LayoutCase{"FixedYear",
                   "-rw-r--r--  1 owner    group        1234 Mar  9  2002 OLD.kpx",
                   "OLD.kpx",
                   {2002, 3, 9, 0, 0},
                   true},
        // The name keeps its inner and trailing spaces at its fixed column.
        LayoutCase{"FixedSpaces",
                   "-rw-r--r--  1 owner    group        1234 dec 19 04:00 My News.KPX",
                   "My News.KPX",
                   {2026, 12, 19, 4, 0},
                   false},
        LayoutCase{"Pyftpdlib",
                   "-rw-r--r--   1 root     root         1234 Dec 19 04:00 A.KPX",
                   "A.KPX",
                   {2026, 12, 19, 4, 0},
                   false},
        LayoutCase{"Vsftpd",
                   "-rw-r--r--    1 0        0            1234 Jun 01  2025 B.KPX",
                   "B.KPX",
                   {2025, 6, 1, 0, 0},
                   true},
        LayoutCase{"LongOwnerAndSize",
                   "-rw-r--r--   1 distribution distribution 123456789 Nov 30 23:59 C.KPX",
                   "C.KPX",
                   {2026, 11, 30, 23, 59},
                   false},
        LayoutCase{"NoGroup",
                   "-rw-r--r--   1 owner  512 Dec 19 04:00 D.KPX",
                   "D.KPX",
                   {2026, 12, 19, 4, 0},
                   false},
        LayoutCase{"Dos",
                   "12-19-02  04:05PM                 1234 E.KPX",
                   "E.KPX",
                   {2002, 12, 19, 16, 5},
                   false},
        // A time in the months ahead of today is of last year: servers show times only for
        // recent files.
        LayoutCase{"TimeFromLastYear",
                   "-rw-r--r--   1 root     root         1234 Dec 24 10:00 F.KPX",
                   "F.KPX",
                   {2025, 12, 24, 10, 0},
                   false}),
    [](const auto& info) { return std::string(info.param.layout); });

TEST(ListingTest, PassesOverTotalLinesDirectoriesAndOtherFiles) {
  // Two of these lines have a .KPX name but are directories, one marked by the leading d and the
  // other by <DIR>, so the extension alone does not make an entry. The empty line is passed over
  // without spoiling the listing.
  ParsedListing listing =
      ParseListing({"total 12", "drwxr-xr-x   2 root     root         4096 Dec 19 04:00 OLD.KPX",
                    "-rw-r--r--   1 root     root         1234 Dec 19 04:00 readme.txt",
                    "12-19-02  04:05PM       <DIR>          DIR.KPX",
                    "-rw-r--r--   1 root     root         1234 Dec 19 04:00 A.KPX", ""},
                   kToday);
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries[0].name, "A.KPX");
}

TEST(ListingTest, AMonthThatIsNoneSpoilsTheWholeListing) {
  // The first line has its month at the fixed columns, the second in a layout with other widths,
  // so both ways of reading are covered.
  for (const std::string& line :
       {std::string("-rw-r--r--  1 owner    group        1234 Xyz 19 04:00 NEWS.KPX"),
        std::string("-rw-r--r--   1 root     root         1234 Dez 19 04:00 A.KPX")}) {
    ParsedListing listing = ParseListing(
        {"-rw-r--r--   1 root     root         1234 Dec 19 04:00 OK.KPX", line}, kToday);
    // The valid OK.KPX line comes first and is dropped all the same: a caller gets either the full
    // listing or none of it.
    EXPECT_TRUE(listing.entries.empty());
    ASSERT_TRUE(listing.bad_month) << line;
  }
  // The month text is kept as it stood in the line, so that a message can quote it.
  EXPECT_EQ(*ParseListing({"-rw-r--r--   1 root     root         1234 Dez 19 04:00 A.KPX"}, kToday)
                 .bad_month,
            "Dez");
  // A line of no known layout is read at the fixed columns, where no month stands.
  EXPECT_TRUE(ParseListing({"garbage line"}, kToday).bad_month);
}

TEST(NewerThanTest, ByWholeMinuteOrByDate) {
  // The server copy is of 04:01. It is newer than a local 04:00, but not than 04:01 or 05:00. The
  // last case has a later time of day but an earlier year, so the date decides first.
  const ListingEntry timed{"A.KPX", {2026, 12, 19, 4, 1}, false};
  EXPECT_TRUE(ServerCopyIsNewer(timed, {2026, 12, 19, 4, 0}));
  EXPECT_FALSE(ServerCopyIsNewer(timed, {2026, 12, 19, 4, 1}));  // the same minute
  EXPECT_FALSE(ServerCopyIsNewer(timed, {2026, 12, 19, 5, 0}));
  EXPECT_TRUE(ServerCopyIsNewer(timed, {2025, 12, 19, 23, 59}));

  // With only a date known, whole days are compared. A local file of 8 March 23:59 is older than 9
  // March, though only by a minute, while midnight and 18:30 on 9 March both count as the same
  // day.
  const ListingEntry dated{"B.KPX", {2024, 3, 9, 0, 0}, true};
  EXPECT_TRUE(ServerCopyIsNewer(dated, {2024, 3, 8, 23, 59}));
  EXPECT_FALSE(ServerCopyIsNewer(dated, {2024, 3, 9, 0, 0}));
  EXPECT_FALSE(ServerCopyIsNewer(dated, {2024, 3, 9, 18, 30}));  // the same day
}

}  // namespace
}  // namespace tovi
