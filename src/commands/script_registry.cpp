/*
 * Edits the registration list by copying the stored rows out as entries, changing the copy and
 * writing the whole list back through Store. Find and SetEnabled work on the stored rows directly.
 * Positions are indices into the current rows, so one obtained before a removal or a sort may
 * afterwards point to another script.
 */
#include "commands/script_registry.h"

#include <algorithm>
#include <set>

#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

// Widths the list gets when it has none yet (a first run): one per column.
const std::vector<int>& DefaultColumnWidths() {
  static const std::vector<int> kWidths = {120, 70, 60, 70, 80, 60, 240, 60};
  return kWidths;
}

}  // namespace

std::vector<ScriptEntry> ScriptRegistry::Entries() const {
  std::vector<ScriptEntry> entries;
  for (const ListRow& row : settings_.registration_list().rows) entries.push_back(FromListRow(row));
  return entries;
}

std::optional<std::size_t> ScriptRegistry::Find(std::string_view name) const {
  const auto& rows = settings_.registration_list().rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].caption == name) return i;
  }
  return std::nullopt;
}

void ScriptRegistry::Store(const std::vector<ScriptEntry>& entries) {
  ListControlData& list = settings_.registration_list();
  list.check_boxes = true;
  // Too few widths, not only none, brings in the whole default set; a list with enough keeps the
  // widths it has.
  if (list.column_widths.size() < static_cast<std::size_t>(kScriptColumnCount)) {
    list.column_widths = DefaultColumnWidths();
  }
  list.rows.clear();
  for (const ScriptEntry& entry : entries) list.rows.push_back(ToListRow(entry));
}

void ScriptRegistry::Append(const ScriptEntry& entry) {
  auto entries = Entries();
  entries.push_back(entry);
  Store(entries);
}

void ScriptRegistry::Update(std::size_t index, const ScriptEntry& entry) {
  auto entries = Entries();
  if (index >= entries.size()) return;
  entries[index] = entry;
  Store(entries);
}

void ScriptRegistry::RemoveForFile(std::string_view file_name) {
  auto entries = Entries();
  auto found = std::find_if(entries.begin(), entries.end(), [&](const ScriptEntry& entry) {
    // Only the first match goes: with two rows named "A", "A.KPX" removes the upper one.
    return entry.name + ".KPX" == file_name;
  });
  if (found == entries.end()) return;
  entries.erase(found);
  Store(entries);
}

void ScriptRegistry::Remove(const std::vector<std::size_t>& indices) {
  if (indices.empty()) return;
  // Positions refer to the list before any removal, in any order and with repeats allowed: {2, 0,
  // 2} on rows a, b, c, d keeps b and d.
  const std::set<std::size_t> doomed(indices.begin(), indices.end());
  std::vector<ScriptEntry> kept;
  const auto entries = Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!doomed.count(i)) kept.push_back(entries[i]);
  }
  Store(kept);
}

void ScriptRegistry::Clear() { Store({}); }

bool ScriptRegistry::SetEnabled(std::string_view name, bool enabled) {
  const auto index = Find(name);
  if (!index) return false;
  settings_.registration_list().rows[*index].checked = enabled;
  return true;
}

void ScriptRegistry::SortByColumn(ScriptColumn column) {
  // Must precede the assignment to sorted_by_. Clicks on one heading give ascending, descending,
  // ascending; another heading starts ascending again.
  descending_ = sorted_by_ == column ? !descending_ : false;
  sorted_by_ = column;
  auto entries = Entries();
  std::stable_sort(entries.begin(), entries.end(), [&](const ScriptEntry& a, const ScriptEntry& b) {
    const std::string& left = ColumnText(a, column);
    const std::string& right = ColumnText(b, column);
    // Swapping the operands, rather than negating the result, keeps equal texts equal, which
    // stable_sort requires.
    return descending_ ? right < left : left < right;
  });
  Store(entries);
}

std::string ScriptFileName(std::string_view name) { return std::string(name) + ".KPX"; }

std::string SaveCheckMessage(std::string_view editor_text) {
  // The second byte of a Shift-JIS character can equal an ASCII letter, so a bytewise conversion
  // or search could hit half a character.
  const std::string upper = SjisToUpper(editor_text);
  std::string message;
  if (SjisFind(upper, "TITLE") == std::string::npos) message += Sjis("Titleが書かれていません");
  if (SjisFind(upper, "MEMO") == std::string::npos) {
    message += "\n\r" + Sjis("Memoが書かれていません");
  }
  if (SjisFind(upper, "CATEGORY") == std::string::npos) {
    message += "\n\r" + Sjis("Categoryが書かれていません");
  }
  return message;
}

}  // namespace tovi
