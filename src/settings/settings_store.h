#pragma once
// Every setting of the program, held as the live value that all parts read at the moment of use
// (the window's controls show and edit these values). Settings are named by their key names in
// the key table; key names are the UTF-8 source forms ("最大分割数"), values are Shift_JIS.
//
// LoadSettings and SaveSettings read and write the settings file and the list and editor files
// of the "Form" folder. Asking for a key name that is not in the table shows
// "[' name '] is invalid." and the operation is skipped.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/secret_store.h"
#include "platform/ui.h"
#include "settings/key_table.h"
#include "settings/list_control_data.h"
#include "settings/monitor_log.h"
#include "settings/program_folder.h"
#include "settings/setting_key.h"

namespace tovi {

// The three workshop editors kept as files in "Form".
enum class EditorFile { kSource, kFiltered, kScript };

class SettingsStore {
 public:
  SettingsStore(Ui& ui, SecretStore& secrets, MonitorLog& monitor);

  // Typed access. A value of another type is converted (an int setting read as text gives its
  // decimal text; a text setting read as int is parsed leniently, 0 when not a number).
  std::string GetText(SettingKey key) const;
  bool GetBool(SettingKey key) const;
  int GetInt(SettingKey key) const;
  std::vector<std::string> GetLines(SettingKey key) const;
  ListControlData GetList(SettingKey key) const;

  void SetText(SettingKey key, std::string_view value);
  void SetBool(SettingKey key, bool value);
  void SetInt(SettingKey key, int value);
  void SetLines(SettingKey key, std::vector<std::string> lines);
  void SetList(SettingKey key, ListControlData list);

  // The workshop editors' texts, and the two list controls kept as list files.
  const std::string& editor_text(EditorFile file) const;
  void set_editor_text(EditorFile file, std::string text);
  ListControlData& registration_list() { return registration_list_; }
  ListControlData& deletion_rules() { return deletion_rules_; }
  // True when the loaded "ActionList.FRM" lacked its marker: the list must be rebuilt by
  // registering every script of the "Script" folder afresh.
  bool registration_list_needs_rebuild() const { return registration_list_needs_rebuild_; }

  // Reads the settings file and the "Form" files, with the load special cases. A missing or
  // damaged file gives defaults for what it lacks. False when "Form" cannot be created.
  bool LoadSettings(const ProgramFolder& folder);
  // Writes every setting into the settings file (keeping lines it does not own) and rewrites
  // the list and editor files. False when a file could not be written.
  bool SaveSettings(const ProgramFolder& folder);

  // "設定ｸﾘｱ": the factory values of the delivered settings file.
  void ResetForUpload();

  // Every value back to the key table's defaults (the state before any load).
  void ResetToDefaults();

  // The values of the settings file the program is delivered with: the table's defaults, then
  // what "設定ｸﾘｱ" sets, and the factory repeated-string list.
  void ResetToFactorySettings();
  // The values a fresh load of that delivered file gives: the factory settings with what
  // loading fills in (the computer's name as KPX作者名). What `config list --changed` compares
  // with, so that a value the program filled in does not count as the user's change.
  void ResetToFactorySettingsAsLoaded();

 private:
  using Value = std::variant<std::string, bool, int, std::vector<std::string>, ListControlData>;

  // The row `key` names; shows the invalid-name error when it names none.
  const KeyItem* Lookup(SettingKey key) const;
  Value& ValueOf(const KeyItem& item);
  const Value& ValueOf(const KeyItem& item) const;
  Value DefaultValue(const KeyItem& item) const;
  void ReadItem(const KeyItem& item, const class IniDocument& ini);
  void WriteItem(const KeyItem& item, class IniDocument& ini);
  // Whether the file holds settings at all: it is blank, or at least one key is found.
  bool HoldsSettings(const class IniDocument& ini, std::string_view content) const;
  // Copies a settings file that holds none to "tovi.ini.bad" before a save replaces it.
  void KeepUnreadableCopy(const ProgramFolder& folder);
  std::string ReadPassword(const KeyItem& item, const std::string& stored);
  // What to store for the password `plain`: the value already stored when it opens to the same
  // password (a fresh seal differs at every save, and would rewrite an unchanged file), else a
  // new seal.
  std::string StoredPassword(const std::string& plain, const std::optional<std::string>& stored);
  void LoadFormFiles(const ProgramFolder& folder);
  bool SaveFormFiles(const ProgramFolder& folder);
  void ApplyLoadSpecialCases();
  // An empty KPX作者名 becomes the computer's name; true when it did.
  bool FillInAuthorName();
  // A stored value outside its setting's type, range or choices is reported by key and the
  // factory value is used instead, rather than being read as something else.
  void ReplaceBadLoadedValues(const class IniDocument& ini);

  Ui& ui_;
  SecretStore& secrets_;
  MonitorLog& monitor_;
  // Indexed by the row's place in the key table.
  std::vector<Value> values_;
  std::array<std::string, 3> editor_texts_;
  ListControlData registration_list_;
  ListControlData deletion_rules_;
  bool registration_list_needs_rebuild_ = false;
};

// The factory content of the repeated-string list (Shift_JIS).
std::vector<std::string> FactoryRepeatedStrings();

// The bool reading of a default text: "1", "TRUE" or "YES" in any case.
bool DefaultTextIsTrue(std::string_view default_text);

}  // namespace tovi
