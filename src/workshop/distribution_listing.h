#pragma once
// The distribution server's detailed listing read as script entries: a name and the time the
// server gives for it, and the rule that decides whether the server's copy is newer than the
// registered one.
//
// The usual layout has the date at characters 42 to 53 and the name from character 55. Servers
// that pad their columns otherwise (pyftpdlib and vsftpd stand one or two columns right, a long
// owner name or size pushes further) are read by their fields, and the MS-DOS layout of
// Windows servers is read too.

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovi {

// A local date and time to the minute.
struct CivilTime {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;
  int hour = 0;
  int minute = 0;

  auto operator<=>(const CivilTime&) const = default;
};

struct ListingEntry {
  std::string name;
  CivilTime time;
  bool date_only = false;  // the server showed a year instead of a time of day
};

struct ParsedListing {
  std::vector<ListingEntry> entries;  // in listing order
  // Set when a line's month is no month abbreviation: the text found there. The listing is
  // then unusable as a whole.
  std::optional<std::string> bad_month;
};

// The "total N" line that opens many servers' listings.
bool IsListingTotalLine(std::string_view line);

// Reads the lines of a LIST answer. The total line, directories and names that do not end in
// ".KPX" (any case) are passed over. A time of day belongs to the year of `today`, unless that
// would put it more than a day after `today`: servers show a time only for files of the last
// months, so such an entry is from the year before.
ParsedListing ParseListing(const std::vector<std::string>& lines, const CivilTime& today);

// True when the server's copy is newer than a local file of time `local`: for a date-only entry
// its date is later than the local date; otherwise it is at least one whole minute later (a
// copy of the same minute is the same script).
bool ServerCopyIsNewer(const ListingEntry& entry, const CivilTime& local);

}  // namespace tovi
