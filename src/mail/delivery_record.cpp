/*
 * Keeps how far each message has got in a sorted map, mirrored in a tab-separated text file. Load
 * fills the map through Parse; a later change updates the map first and then appends one line, so
 * a key may stand in the file several times and its last readable line counts. Removing entries
 * goes through Compact, which replaces the whole file. When a write fails, the method returns
 * false and sets error_, while the map already holds the change.
 */
#include "mail/delivery_record.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "platform/files.h"

namespace tovi {
namespace {

constexpr std::size_t kLongestKey = 70;
constexpr std::size_t kLongestReason = 200;
constexpr std::string_view kHeader =
    "# Tovi delivery record: one line per message on the server, fields separated by tabs:\n"
    "# key, state, pieces accepted/pieces, temporary failures in a row, settings mark, last "
    "failure\n";

struct StateName {
  DeliveryState state;
  std::string_view name;
};
// These names are part of the file format: after renaming one, older lines with it are dropped,
// since ParseEntry rejects an unknown state.
constexpr std::array kStateNames = {
    StateName{DeliveryState::kSending, "sending"},
    StateName{DeliveryState::kDeferred, "deferred"},
    StateName{DeliveryState::kRefused, "refused"},
    StateName{DeliveryState::kRelayed, "relayed"},
};

std::optional<DeliveryState> StateNamed(std::string_view name) {
  for (const StateName& entry : kStateNames) {
    if (entry.name == name) return entry.state;
  }
  return std::nullopt;
}

// A server's text kept to one short line of printable ASCII, so the file stays one line per
// message and readable whatever the server sent.
std::string OneLine(std::string_view text) {
  std::string line;
  // Tabs and control bytes become spaces, which keeps the text from adding a field or a line;
  // other bytes outside printable ASCII become "?". Thus "550 no\r\n" ends in two spaces.
  for (char c : text.substr(0, kLongestReason)) {
    const auto byte = static_cast<unsigned char>(c);
    line += byte >= 0x20 && byte < 0x7F ? c : (byte == '\t' || byte < 0x20 ? ' ' : '?');
  }
  return line;
}

std::optional<int> Count(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number that is not negative: "3x", "-1" and an empty field all give
  // nullopt.
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// A line's first fields, cut at tabs; the fields after the sixth are never read.
struct Fields {
  std::array<std::string_view, 6> field;
  std::size_t count = 0;
};

Fields CutFields(std::string_view line) {
  Fields fields;
  // At least one field is cut, even from an empty line, so the first may be read without checking
  // count. The views point into the line's text and are valid only as long as it is.
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.field[fields.count++] = line.substr(0, tab);
    if (tab == std::string_view::npos || fields.count == fields.field.size()) return fields;
    line.remove_prefix(tab + 1);
  }
}

std::optional<DeliveryEntry> ParseEntry(const Fields& fields) {
  // Key, state and piece counts are required; "3/5" means three pieces accepted of five. A missing
  // or unreadable failure count becomes 0 instead of costing the whole line.
  if (fields.count < 3) return std::nullopt;
  const std::optional<DeliveryState> state = StateNamed(fields.field[1]);
  const std::size_t slash = fields.field[2].find('/');
  if (!state || slash == std::string_view::npos) return std::nullopt;
  const std::optional<int> accepted = Count(fields.field[2].substr(0, slash));
  const std::optional<int> pieces = Count(fields.field[2].substr(slash + 1));
  if (!accepted || !pieces) return std::nullopt;
  DeliveryEntry entry;
  entry.state = *state;
  entry.accepted = *accepted;
  entry.pieces = *pieces;
  if (fields.count > 3) entry.failures = Count(fields.field[3]).value_or(0);
  if (fields.count > 4) entry.settings_mark = std::string(fields.field[4]);
  if (fields.count > 5) entry.reason = std::string(fields.field[5]);
  return entry;
}

void AppendNumber(std::string& out, int value) {
  char digits[16];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

}  // namespace

std::string_view DeliveryStateName(DeliveryState state) {
  for (const StateName& entry : kStateNames) {
    if (entry.state == state) return entry.name;
  }
  return "sending";
}

bool DeliveryRecord::IsValidKey(std::string_view key) {
  if (key.empty() || key.size() > kLongestKey) return false;
  return std::all_of(key.begin(), key.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

bool DeliveryRecord::Load() {
  entries_.clear();
  error_.clear();
  std::error_code missing;
  if (!std::filesystem::exists(file_, missing)) return true;
  std::optional<std::string> text = ReadWholeFile(file_);
  if (!text) {
    error_ = "cannot read " + file_.string();
    return false;
  }
  entries_ = Parse(*text);
  // A line cut short by a kill would swallow the next one appended after it.
  if (!text->empty() && text->back() != '\n') return Compact();
  return true;
}

std::map<std::string, DeliveryEntry, std::less<>> DeliveryRecord::Parse(std::string_view text) {
  std::map<std::string, DeliveryEntry, std::less<>> entries;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const Fields fields = CutFields(line);
    if (!IsValidKey(fields.field[0])) continue;
    // A later line for the same key replaces the earlier one: 1/3 followed by 2/3 leaves 2/3. A
    // line that cannot be parsed leaves the earlier entry in force.
    if (std::optional<DeliveryEntry> entry = ParseEntry(fields)) {
      // A tidied file lists the keys in order: each goes at the end without a search.
      entries.insert_or_assign(entries.end(), std::string(fields.field[0]), std::move(*entry));
    }
  }
  return entries;
}

std::string DeliveryRecord::Serialize() const {
  std::string text(kHeader);
  text.reserve(kHeader.size() + entries_.size() * 32);
  for (const auto& [key, entry] : entries_) AppendEntryLine(text, key, entry);
  return text;
}

void DeliveryRecord::AppendEntryLine(std::string& out, const std::string& key,
                                     const DeliveryEntry& entry) {
  out += key;
  out += '\t';
  out += DeliveryStateName(entry.state);
  out += '\t';
  AppendNumber(out, entry.accepted);
  out += '/';
  AppendNumber(out, entry.pieces);
  out += '\t';
  AppendNumber(out, entry.failures);
  out += '\t';
  out += entry.settings_mark;
  out += '\t';
  out += entry.reason;
  out += '\n';
}

bool DeliveryRecord::Append(const std::string& key) {
  // One line per change, appended: rewriting the whole file by rename after every piece makes
  // the file system wait for the disk each time. A kill cuts at most the last line, which is
  // then not read; Compact tidies the file to one line per message again.
  line_.clear();
  // The entry is written in full, not just what changed, so its last line alone is enough to
  // restore it.
  AppendEntryLine(line_, key, entries_[key]);
  if (appending_.Append(line_)) {
    ++appended_;
    error_.clear();
    return true;
  }
  error_ = "cannot write " + file_.string();
  return false;
}

bool DeliveryRecord::Compact() {
  // The file is replaced as a whole; the next change is appended to the new one.
  appending_.Close();
  if (WriteWholeFile(file_, Serialize())) {
    // This counts the lines added since the last rewrite; KeepOnly uses it to see whether the file
    // needs tidying.
    appended_ = 0;
    error_.clear();
    return true;
  }
  error_ = "cannot write " + file_.string();
  return false;
}

const DeliveryEntry* DeliveryRecord::Find(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

bool DeliveryRecord::IsRelayed(std::string_view key) const {
  const DeliveryEntry* entry = Find(key);
  return entry && entry->state == DeliveryState::kRelayed;
}

int DeliveryRecord::AcceptedPieces(std::string_view key) const {
  const DeliveryEntry* entry = Find(key);
  return entry ? entry->accepted : 0;
}

// A key not seen before gets a default entry, so the recording methods need no check of their own.
DeliveryEntry& DeliveryRecord::EntryFor(const std::string& key) { return entries_[key]; }

bool DeliveryRecord::RecordAccepted(const std::string& key, int accepted, int pieces) {
  DeliveryEntry& entry = EntryFor(key);
  // A relayed message is not taken back to sending, while a deferred or refused one is. The
  // failure count stays until the message is relayed or refused.
  if (entry.state != DeliveryState::kRelayed) entry.state = DeliveryState::kSending;
  entry.accepted = accepted;
  entry.pieces = pieces;
  return Append(key);
}

void DeliveryRecord::SetRelayed(DeliveryEntry& entry) {
  entry.state = DeliveryState::kRelayed;
  // All pieces now count as accepted, 2 of 3 becoming 3 of 3, which MarkRelayed also looks for
  // when it decides to skip the write.
  entry.accepted = std::max(entry.accepted, entry.pieces);
  entry.failures = 0;
  entry.settings_mark.clear();
  entry.reason.clear();
}

bool DeliveryRecord::RecordLastAccepted(const std::string& key, int pieces) {
  DeliveryEntry& entry = EntryFor(key);
  entry.pieces = pieces;
  SetRelayed(entry);
  return Append(key);
}

bool DeliveryRecord::MarkRelayed(const std::string& key) {
  DeliveryEntry& entry = EntryFor(key);
  // Without this test, marking the same message again would add an identical line each time.
  const bool unchanged = entry.state == DeliveryState::kRelayed && entry.accepted >= entry.pieces &&
                         entry.failures == 0 && entry.settings_mark.empty() && entry.reason.empty();
  // A failed write leaves its error until a later one goes through: then it is written again.
  if (unchanged && error_.empty()) return true;
  SetRelayed(entry);
  return Append(key);
}

bool DeliveryRecord::MarkDeferred(const std::string& key, std::string_view reason) {
  DeliveryEntry& entry = EntryFor(key);
  entry.state = DeliveryState::kDeferred;
  // This counts failures in a row, since SetRelayed and MarkRefused set it back to 0.
  ++entry.failures;
  entry.settings_mark.clear();
  entry.reason = OneLine(reason);
  return Append(key);
}

bool DeliveryRecord::MarkRefused(const std::string& key, std::string_view settings_mark,
                                 std::string_view reason) {
  DeliveryEntry& entry = EntryFor(key);
  entry.state = DeliveryState::kRefused;
  entry.failures = 0;
  // The mark is cleaned like the reason, because a tab in it would push the reason out of its
  // field.
  entry.settings_mark = OneLine(settings_mark);
  entry.reason = OneLine(reason);
  return Append(key);
}

bool DeliveryRecord::ReleaseRefused(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end() || it->second.state != DeliveryState::kRefused) return true;
  // The message is open for sending again, with its accepted pieces and last reason kept.
  it->second.state = DeliveryState::kSending;
  it->second.settings_mark.clear();
  return Append(key);
}

bool DeliveryRecord::Forget(const std::string& key) {
  if (entries_.erase(key) == 0) return true;
  // An appended line can only set an entry, so removing one means rewriting the file.
  return Compact();
}

bool DeliveryRecord::KeepOnly(const std::vector<std::string>& keys_on_server) {
  // These are views into the caller's strings, so no key is copied; the binary search below needs
  // them sorted.
  std::vector<std::string_view> on_server(keys_on_server.begin(), keys_on_server.end());
  std::sort(on_server.begin(), on_server.end());
  const std::size_t before = entries_.size();
  std::erase_if(entries_, [&](const auto& entry) {
    return !std::binary_search(on_server.begin(), on_server.end(), std::string_view(entry.first));
  });
  // The file is rewritten if a key was dropped or lines were appended since the last rewrite, so
  // repeated lines for one key do not pile up between calls.
  return (entries_.size() == before && appended_ == 0) || Compact();
}

}  // namespace tovi
