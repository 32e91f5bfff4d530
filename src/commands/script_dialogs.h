#pragma once
// The logic behind the registration page's dialogs — the properties dialog, the load dialog and
// the workshop's save — so that their windows only show these values and call these actions.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/script_entry.h"
#include "commands/script_registry.h"
#include "commands/self_description.h"

namespace tovi {

// "スクリプトのプロパティ" for one row.
class ScriptProperties {
 public:
  // Runs the row's script once (navigation suppressed, option and schedule cleared) to learn
  // its option list and schedule kind. nullopt with `error` set when that run failed.
  static std::optional<ScriptProperties> Open(const ScriptEntry& row,
                                              const std::vector<std::string>& lines,
                                              SelfDescriptionRunner& runner, std::string& error);

  // The window's title: name + "のプロパティ".
  std::string Caption() const;
  // "設定" beside the start condition shows only for a scheduled row.
  bool schedule_button_visible() const;
  // "このスクリプトを呼出すコマンド": start character + "@ " + command; nullopt hides it.
  std::optional<std::string> CommandText(std::string_view start_character) const;
  // The option drop-down: hidden when the script declares no option list.
  bool options_visible() const { return !option_items_.empty(); }
  const std::vector<std::string>& option_items() const { return option_items_; }
  // What the script declared it can be scheduled by, for the start-condition dialog.
  int declared_kind() const { return declared_kind_; }
  // The address a double click on the description opens; nullopt when it names none.
  std::optional<std::string> DescriptionLink() const;

  // The values the dialog shows and edits.
  ScriptEntry shown;
  std::string option_text;  // the drop-down's text

  // "OK": the row with the shown start condition, time and days, and the option when the
  // drop-down holds a text.
  ScriptEntry Ok() const;

 private:
  explicit ScriptProperties(const ScriptEntry& row) : shown(row), option_text(row.option) {}

  std::vector<std::string> option_items_;
  int declared_kind_ = 0;
};

// The address that starts at the first "HTTP://" or "HTTPS://" (any case) of a text and ends
// before the next blank, control byte, byte above "z" or double-byte character.
std::optional<std::string> FirstWebAddress(std::string_view text);

// "KPXの読み込み": the registered names in list order; loading without a choice is refused.
struct LoadChoice {
  std::optional<std::string> name;  // the script to load
  std::string refusal;              // shown, the dialog stays open
};
LoadChoice ChooseScriptToLoad(const ScriptRegistry& registry, std::optional<std::size_t> row);

// The workshop's "保存": the check message when a declaration is missing, otherwise the title
// run's proposed file name. `error` is set when the title run failed.
struct SavePlan {
  std::string refusal;        // shown in a box; nothing is saved
  std::string proposed_name;  // the title, the save dialog's file name
  std::string error;          // the title run's script error
  bool may_save() const { return refusal.empty() && error.empty(); }
};
SavePlan PlanSave(std::string_view editor_text, SelfDescriptionRunner& runner);

}  // namespace tovi
