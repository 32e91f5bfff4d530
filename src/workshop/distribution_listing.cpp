/*
 * Turns the text lines of an FTP listing into script names with times, and decides whether such a
 * time beats a local one. ParseListing offers each line to three layout readers in turn; the first
 * that recognises it yields a RawEntry, which Decode makes into a ListingEntry. The readers judge
 * shape only, so a three-letter word that is no month gets through them and is caught in Decode.
 * Reading is all or nothing: one unreadable line or month empties the entries and sets bad_month.
 */
#include "workshop/distribution_listing.h"

#include <array>
#include <cctype>
#include <ctime>
#include <string_view>

#include "text/lenient_number.h"
#include "text/sjis.h"
#include "workshop/script_file_list.h"

namespace tovi {
namespace {

// Zero-based places of the usual layout: the date's 12 characters and the name after a blank.
constexpr std::size_t kDateColumn = 41;
constexpr std::size_t kDateWidth = 12;
// 41 + 12 = 53 is the blank between date and name, so the name starts at 54.
constexpr std::size_t kNameColumn = 54;

// The cast matters: Shift_JIS bytes above 0x7F can be negative as char, and isdigit is undefined
// for those.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

bool AllDigits(std::string_view text) {
  // Without this an empty text would pass as a number.
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// 1-12 for JAN..DEC in any case, 0 otherwise.
int MonthNumber(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // The table is in calendar order, so "mar" becomes "MAR", is found at index 2 and gives 3.
  const std::string upper = SjisToUpper(text);
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (upper == kMonths[i]) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool IsTimeOfDay(std::string_view text) {
  return text.size() == 5 && IsDigit(text[0]) && IsDigit(text[1]) && text[2] == ':' &&
         IsDigit(text[3]) && IsDigit(text[4]);
}

// Splits at runs of blanks, so "a  b " gives "a" and "b". The views point into `line`, which must
// outlive them; RestAfter relies on that.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    // Trailing blanks end here instead of adding an empty field.
    if (pos >= line.size()) break;
    std::size_t end = line.find(' ', pos);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return fields;
}

// The text after the field that ends at `field_end`, past the one blank run that separates it.
std::string_view RestAfter(std::string_view line, std::string_view field) {
  // Pointer arithmetic finds the field's end, so `field` must be a view into `line`. Taking the
  // rest of the line keeps blanks inside a file name, as in "MY NEWS.KPX".
  std::size_t pos = static_cast<std::size_t>(field.data() + field.size() - line.data());
  while (pos < line.size() && line[pos] == ' ') ++pos;
  return line.substr(pos);
}

// One line read in some layout: the three date parts as text, the name, and whether it is a
// directory.
struct RawEntry {
  // The text parts stay empty when dos_time is set; Decode checks dos_time first.
  std::string month;
  std::string day;
  std::string time_or_year;
  std::string name;
  bool directory = false;
  // The MS-DOS layout carries its numbers already decoded.
  std::optional<CivilTime> dos_time;
};

// The usual layout, recognised by the shape of its date field: "Mmm dd hh:mm" or "Mmm dd  yyyy".
std::optional<RawEntry> ReadFixedColumns(std::string_view line) {
  // More than 54 characters guarantees a complete date slice and a name of at least one character.
  if (line.size() <= kNameColumn || line[kNameColumn - 1] != ' ') return std::nullopt;
  std::string_view date = line.substr(kDateColumn, kDateWidth);
  const bool month_shape = IsAlpha(date[0]) && IsAlpha(date[1]) && IsAlpha(date[2]);
  const bool day_shape =
      date[3] == ' ' && (IsDigit(date[4]) || date[4] == ' ') && IsDigit(date[5]) && date[6] == ' ';
  // "Dec 19 16:00" has its time at places 7 to 11; "Dec 19  2002" has a second blank at 7 and the
  // year from 8.
  const bool time_shape = IsTimeOfDay(date.substr(7, 5));
  const bool year_shape = date[7] == ' ' && AllDigits(date.substr(8, 4));
  if (!month_shape || !day_shape || !(time_shape || year_shape)) return std::nullopt;
  RawEntry entry;
  entry.month = std::string(date.substr(0, 3));
  entry.day = std::string(TrimBlanks(date.substr(4, 2)));
  entry.time_or_year = std::string(TrimBlanks(date.substr(7, 5)));
  entry.name = std::string(line.substr(kNameColumn));
  entry.directory = line[0] == 'd';
  return entry;
}

// A Unix listing with other column widths: permissions, links, owner, [group,] size, month,
// day, time or year, name.
std::optional<RawEntry> ReadUnixFields(std::string_view line) {
  std::vector<std::string_view> fields = Fields(line);
  // Eight fields is the least possible: without a group the month is field 4 and the name field 7.
  if (fields.size() < 8 || fields[0].size() != 10) return std::nullopt;
  // Tries the layout with a group first, then without. For "512 Dec 19 16:00 MY NEWS.KPX" after
  // three leading fields, month_at 5 finds "16:00" where the day belongs and fails; month_at 4
  // fits.
  for (std::size_t month_at : {5, 4}) {
    if (fields.size() <= month_at + 3) continue;
    std::string_view day = fields[month_at + 1];
    std::string_view when = fields[month_at + 2];
    const bool day_shape = day.size() <= 2 && AllDigits(day);
    const bool when_shape = IsTimeOfDay(when) || (when.size() == 4 && AllDigits(when));
    // The field before the month must be the size, a further check that the columns are aligned.
    if (!day_shape || !when_shape || !AllDigits(fields[month_at - 1])) continue;
    RawEntry entry;
    entry.month = std::string(fields[month_at]);
    entry.day = std::string(day);
    entry.time_or_year = std::string(when);
    entry.name = std::string(RestAfter(line, when));
    entry.directory = line[0] == 'd';
    return entry;
  }
  return std::nullopt;
}

// "12-19-02  04:00PM  <DIR>|size  name", as IIS and other Windows servers list.
std::optional<RawEntry> ReadDosFields(std::string_view line) {
  std::vector<std::string_view> fields = Fields(line);
  if (fields.size() < 4) return std::nullopt;
  std::string_view date = fields[0];
  std::string_view time = fields[1];
  // The length is tested first so that places 2 and 5 exist.
  if (!(date.size() == 8 || date.size() == 10) || date[2] != '-' || date[5] != '-') {
    return std::nullopt;
  }
  if (time.size() != 7 || !IsTimeOfDay(time.substr(0, 5))) return std::nullopt;
  auto month = ParseInt(date.substr(0, 2));
  auto day = ParseInt(date.substr(3, 2));
  auto year = ParseInt(date.substr(6));
  auto hour = ParseInt(time.substr(0, 2));
  auto minute = ParseInt(time.substr(3, 2));
  const std::string half = SjisToUpper(time.substr(5));
  if (!month || !day || !year || !hour || !minute || (half != "AM" && half != "PM")) {
    return std::nullopt;
  }
  CivilTime when;
  // Two-digit years turn at 70: 02 is 2002, 69 is 2069, 70 is 1970. A ten-character date gives its
  // year in full.
  when.year = date.size() == 8 ? (*year < 70 ? 2000 + *year : 1900 + *year) : *year;
  when.month = *month;
  when.day = *day;
  // The remainder handles twelve: 12 AM is 0, 12 PM is 12, 04 PM is 16.
  when.hour = *hour % 12 + (half == "PM" ? 12 : 0);
  when.minute = *minute;
  RawEntry entry;
  entry.name = std::string(RestAfter(line, fields[2]));
  entry.directory = fields[2] == "<DIR>";
  entry.dos_time = when;
  return entry;
}

std::time_t ToTime(const CivilTime& when) {
  std::tm parts{};
  parts.tm_year = when.year - 1900;
  parts.tm_mon = when.month - 1;
  parts.tm_mday = when.day;
  parts.tm_hour = when.hour;
  parts.tm_min = when.minute;
  // Negative lets mktime work out whether daylight saving applies on that date.
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

// The entry's time, or nullopt with `bad_month` set when its month is none.
std::optional<ListingEntry> Decode(const RawEntry& raw, const CivilTime& today,
                                   std::optional<std::string>& bad_month) {
  ListingEntry entry;
  entry.name = raw.name;
  if (raw.dos_time) {
    entry.time = *raw.dos_time;
    return entry;
  }
  entry.time.month = MonthNumber(raw.month);
  if (entry.time.month == 0) {
    bad_month = raw.month;
    return std::nullopt;
  }
  entry.time.day = ParseIntOr(raw.day, 1);
  if (raw.time_or_year.find(':') == std::string::npos) {
    // Hour and minute stay 0, so the entry stands for the start of its day.
    entry.date_only = true;
    entry.time.year = ParseIntOr(raw.time_or_year, today.year);
    return entry;
  }
  entry.time.year = today.year;
  entry.time.hour = ParseIntOr(raw.time_or_year.substr(0, 2), 0);
  entry.time.minute = ParseIntOr(raw.time_or_year.substr(3, 2), 0);
  constexpr std::time_t kOneDay = 24 * 60 * 60;
  // Seen on 5 January 2024, "Dec 30 10:00" would lie months ahead and becomes 2023. The day's
  // slack keeps a server clock slightly ahead from costing a year.
  if (ToTime(entry.time) > ToTime(today) + kOneDay) --entry.time.year;
  return entry;
}

}  // namespace

bool IsListingTotalLine(std::string_view line) {
  return line.size() >= 5 && SjisEqualsNoCase(line.substr(0, 5), "total");
}

ParsedListing ParseListing(const std::vector<std::string>& lines, const CivilTime& today) {
  ParsedListing listing;
  for (const std::string& line : lines) {
    if (TrimBlanks(line).empty() || IsListingTotalLine(line)) continue;
    std::optional<RawEntry> raw = ReadFixedColumns(line);
    if (!raw) raw = ReadUnixFields(line);
    if (!raw) raw = ReadDosFields(line);
    if (!raw) {
      // A line of no known layout: what stands where the month belongs is no month.
      listing.bad_month = line.size() > kDateColumn ? line.substr(kDateColumn, 3) : "";
      // Entries already read are dropped too. For a short line bad_month is an empty text but
      // still set, so callers must test for its presence, not its content.
      listing.entries.clear();
      return listing;
    }
    // Comes before Decode so that a bad month on a directory or other file does not spoil the
    // listing.
    if (raw->directory || !HasScriptExtension(raw->name)) continue;
    std::optional<ListingEntry> entry = Decode(*raw, today, listing.bad_month);
    if (!entry) {
      listing.entries.clear();
      return listing;
    }
    listing.entries.push_back(std::move(*entry));
  }
  return listing;
}

bool ServerCopyIsNewer(const ListingEntry& entry, const CivilTime& local) {
  // With a local file of 5 March 14:00, an entry dated 5 March is not newer, one dated 6 March is.
  if (entry.date_only) {
    const CivilTime local_date{local.year, local.month, local.day, 0, 0};
    return entry.time > local_date;
  }
  // Compares year, month, day, hour, minute in the order CivilTime declares them, so that order
  // must stay.
  return entry.time > local;
}

}  // namespace tovi
