// The delivery record's file text against the forms it was first written and read in: random
// changes written by the record and formatted by the first formatter, and random files read by
// the record and by the first reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "mail/delivery_record.h"
#include "support/temp_dir.h"

namespace tovi::testing {
namespace {

// Writes the mark and the reason just as they are, without cleaning them. A tab or line break left
// in a stored entry would therefore show up as a broken line.
std::string ReferenceLine(const std::string& key, const DeliveryEntry& entry) {
  return key + "\t" + std::string(DeliveryStateName(entry.state)) + "\t" +
         std::to_string(entry.accepted) + "/" + std::to_string(entry.pieces) + "\t" +
         std::to_string(entry.failures) + "\t" + entry.settings_mark + "\t" + entry.reason + "\n";
}

// The whole text must be one non-negative int. from_chars accepts no plus sign and no leading
// blank, reports 2147483648 as out of range, and fails on empty text, while "01" reads as 1.
std::optional<int> ReferenceCount(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// Compares with the written names exactly, so "Relayed" and "relayedx" give no state.
std::optional<DeliveryState> ReferenceState(std::string_view name) {
  for (DeliveryState state : {DeliveryState::kSending, DeliveryState::kDeferred,
                              DeliveryState::kRefused, DeliveryState::kRelayed}) {
    if (DeliveryStateName(state) == name) return state;
  }
  return std::nullopt;
}

// Reads line by line and skips a line it cannot use without giving up on the rest. It is kept
// apart from DeliveryRecord::Parse on purpose of comparison, sharing only the key check and the
// state names.
std::map<std::string, DeliveryEntry, std::less<>> ReferenceParse(std::string_view text) {
  std::map<std::string, DeliveryEntry, std::less<>> entries;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final line break the rest of the text is the last line, and it is read like the
    // others.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Only one CR is removed. A second one stays in the last field.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string_view> fields;
    // Splits at every tab and keeps empty fields, so n tabs give n + 1 fields and fields[0] exists
    // even when the line has no tab.
    for (;;) {
      const std::size_t tab = line.find('\t');
      fields.push_back(line.substr(0, tab));
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    // The size check has to come before fields[1] and fields[2] are used below.
    if (!DeliveryRecord::IsValidKey(fields[0]) || fields.size() < 3) continue;
    const std::optional<DeliveryState> state = ReferenceState(fields[1]);
    const std::size_t slash = fields[2].find('/');
    if (!state || slash == std::string_view::npos) continue;
    const std::optional<int> accepted = ReferenceCount(fields[2].substr(0, slash));
    // Everything after the first slash must be a number, so "1/2/3" fails here on "2/3".
    const std::optional<int> pieces = ReferenceCount(fields[2].substr(slash + 1));
    if (!accepted || !pieces) continue;
    DeliveryEntry entry;
    entry.state = *state;
    entry.accepted = *accepted;
    entry.pieces = *pieces;
    // The last three fields are optional. An unreadable failure count becomes 0 and keeps the
    // line, unlike an unreadable piece count, which drops it.
    if (fields.size() > 3) entry.failures = ReferenceCount(fields[3]).value_or(0);
    if (fields.size() > 4) entry.settings_mark = std::string(fields[4]);
    if (fields.size() > 5) entry.reason = std::string(fields[5]);
    // A later line for the same key replaces the whole entry, which suits a file where changes are
    // appended. Fields after the sixth are ignored.
    entries[std::string(fields[0])] = std::move(entry);
  }
  return entries;
}

// Compares entries through ReferenceLine, which covers all their written fields. A failed ASSERT
// here leaves only this helper, and the calling test goes on.
void ExpectSameEntries(const std::map<std::string, DeliveryEntry, std::less<>>& actual,
                       const std::map<std::string, DeliveryEntry, std::less<>>& expected,
                       const std::string& text) {
  // Equal sizes are needed before the loop, which tests only the first iterator for its end.
  ASSERT_EQ(actual.size(), expected.size()) << text;
  for (auto a = actual.begin(), e = expected.begin(); a != actual.end(); ++a, ++e) {
    ASSERT_EQ(a->first, e->first) << text;
    ASSERT_EQ(ReferenceLine(a->first, a->second), ReferenceLine(e->first, e->second)) << text;
  }
}

class DeliveryRecordFormatTest : public ::testing::Test {
 protected:
  std::string Pick(const std::vector<std::string>& choices) {
    return choices[random_() % choices.size()];
  }
  // The length runs from 0 up to and including longest, so empty texts occur as well.
  std::string Text(std::string_view alphabet, std::size_t longest) {
    std::string text;
    for (std::size_t n = random_() % (longest + 1); n > 0; --n) {
      text += alphabet[random_() % alphabet.size()];
    }
    return text;
  }
  // Half of the numbers come from the short list, which includes 0 and the largest int. The others
  // lie between 0 and 99999.
  int Number() {
    const int kinds[] = {0, 1, 7, 10, 99, 1000, 2147483647};
    return random_() % 2 ? kinds[random_() % 7] : static_cast<int>(random_() % 100000);
  }

  // The seed is fixed, so a failing round comes back when the same build runs again.
  std::mt19937 random_{1912};
  TempDir dir_;
};

TEST_F(DeliveryRecordFormatTest, WrittenLinesAreTheFirstFormattersLines) {
  // With five keys and twelve changes per round, keys repeat and changes pile up on the same
  // entry. The 70-character key is the longest that is valid.
  const std::vector<std::string> keys = {"k", "uid-1", "00000001", std::string(70, 'z'), "a~!"};
  for (int round = 0; round < 300; ++round) {
    const std::filesystem::path file = dir_ / ("Delivery" + std::to_string(round) + ".txt");
    DeliveryRecord record(file);
    ASSERT_TRUE(record.Load());
    for (int change = 0; change < 12; ++change) {
      const std::string key = Pick(keys);
      // The alphabet mixes tabs, CRs and bytes outside printable ASCII into the reasons, which the
      // record must have made harmless by the time entries() is formatted.
      const std::string reason = Text("ab \t\r\x7F\x80\xFFZ09:;", 250);
      switch (random_() % 6) {
        case 0:
          record.RecordAccepted(key, Number(), Number());
          break;
        case 1:
          record.RecordLastAccepted(key, Number());
          break;
        case 2:
          record.MarkRelayed(key);
          break;
        case 3:
          record.MarkDeferred(key, reason);
          break;
        case 4:
          record.MarkRefused(key, Text("Form1=x;\t\x82\xA0", 30), reason);
          break;
        default:
          record.ReleaseRefused(key);
          break;
      }
    }
    // Serialize starts with these two comment lines, followed by the entries in key order.
    std::string expected(
        "# Tovi delivery record: one line per message on the server, fields separated by tabs:\n"
        "# key, state, pieces accepted/pieces, temporary failures in a row, settings mark, last "
        "failure\n");
    for (const auto& [key, entry] : record.entries()) expected += ReferenceLine(key, entry);
    ASSERT_EQ(record.Serialize(), expected) << round;
    ASSERT_TRUE(record.Compact());
    // A second record reads the compacted file, so the comparison covers writing and reading
    // together.
    DeliveryRecord again(file);
    ASSERT_TRUE(again.Load());
    ExpectSameEntries(again.entries(), record.entries(), expected);
    // The keys still on the server come in any order, repeated, with others never recorded.
    std::vector<std::string> on_server = {"never-seen"};
    for (int n = random_() % 8; n > 0; --n) on_server.push_back(Pick(keys));
    std::map<std::string, DeliveryEntry, std::less<>> kept;
    for (const auto& [key, entry] : record.entries()) {
      // The expected rest is found by a plain search, independent of how KeepOnly deals with order
      // and repeats.
      if (std::find(on_server.begin(), on_server.end(), key) != on_server.end()) kept[key] = entry;
    }
    ASSERT_TRUE(record.KeepOnly(on_server));
    ExpectSameEntries(record.entries(), kept, expected);
  }
}

TEST_F(DeliveryRecordFormatTest, FilesAreReadAsTheFirstReaderReadThem) {
  // Valid and invalid keys are mixed. "#k" would pass for a key, but at the start of a line it
  // turns the line into a comment.
  const std::vector<std::string> keys = {
      "k",        "uid-1", "", " k", "k k", std::string(71, 'z'), std::string(70, 'z'),
      "\x82\xA0", "#k",    "a"};
  const std::vector<std::string> states = {"sending", "deferred", "refused", "relayed",
                                           "Relayed", "",         "relayedx"};
  // "2147483647/1" is read, since no rule asks that accepted be at most pieces; one more overflows
  // and drops the line.
  const std::vector<std::string> counts = {"0/0",          "2/3",   "3/",    "/3",  "-1/2",
                                           "1/-2",         "+1/2",  "1/2/3", "x/2", "2147483647/1",
                                           "2147483648/1", "01/02", "1 /2",  "12",  ""};
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    for (int line = random_() % 8; line > 0; --line) {
      switch (random_() % 10) {
        case 0:
          text += "# a comment\t" + Pick(states);
          break;
        case 1:
          break;  // an empty line
        default: {
          std::string fields = Pick(keys) + "\t" + Pick(states) + "\t" + Pick(counts);
          // Up to five further fields give eight in all, two more than a line uses.
          for (int more = random_() % 6; more > 0; --more) {
            fields += "\t" + (random_() % 3 ? Text("0123-x \r", 4) : Pick(counts));
          }
          // About one line in nine is cut at a random place, as a write that was broken off would
          // leave it.
          text += random_() % 9 ? fields : fields.substr(0, random_() % (fields.size() + 1));
        }
      }
      // A bare CR does not end a line, so the next line is joined to it and both are read as one.
      text += random_() % 5 ? "\n" : (random_() % 2 ? "\r\n" : "\r");
    }
    // Sometimes the final character goes, which leaves the last line open or half of a CRLF
    // behind.
    if (random_() % 4 == 0 && !text.empty()) text.pop_back();
    ExpectSameEntries(DeliveryRecord::Parse(text), ReferenceParse(text), text);
  }
}

}  // namespace
}  // namespace tovi::testing
