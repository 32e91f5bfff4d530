#pragma once
// The registration list as the relay uses it: the rows in their run order, kept in the settings
// store's registration list (saved as "ActionList.FRM") and read there at every use, so the
// registration page, the phone's menu list and the relay always see one list.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/script_entry.h"
#include "settings/settings_store.h"

namespace tovi {

class ScriptRegistry {
 public:
  explicit ScriptRegistry(SettingsStore& settings) : settings_(settings) {}

  std::vector<ScriptEntry> Entries() const;
  // The first row of that name (names compare exactly); nullopt when none.
  std::optional<std::size_t> Find(std::string_view name) const;

  // A registration appends its row at the end.
  void Append(const ScriptEntry& entry);
  // Replaces the row at `index` (the properties dialog's OK).
  void Update(std::size_t index, const ScriptEntry& entry);
  // Removes the row whose name + ".KPX" equals `file_name` exactly, case included.
  void RemoveForFile(std::string_view file_name);
  // "削除": removes the rows at the given positions; the script files stay.
  void Remove(const std::vector<std::size_t>& indices);
  void Clear();
  // Ticks or unticks the row of that name; false when there is none.
  bool SetEnabled(std::string_view name, bool enabled);

  // A click on a column heading: the rows, and with them the run order, sorted by the texts of
  // that column (byte order, equal texts keep their order). A second click on the same heading
  // reverses the order, as the list control toggles.
  void SortByColumn(ScriptColumn column);

 private:
  void Store(const std::vector<ScriptEntry>& entries);

  SettingsStore& settings_;
  std::optional<ScriptColumn> sorted_by_;
  bool descending_ = false;
};

// The script file of a registered name: the "Script" folder + name + ".KPX".
std::string ScriptFileName(std::string_view name);

// The workshop's save check: the message listing what the text lacks ("Titleが書かれていません",
// ...), empty when the text may be saved.
std::string SaveCheckMessage(std::string_view editor_text);

}  // namespace tovi
