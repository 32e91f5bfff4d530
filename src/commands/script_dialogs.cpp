/*
 * Turns a script's registered row, its self-description run and the editor's text into values that
 * dialogs can show. A properties object exists only after a successful run; the dialog then edits
 * its public fields, and Ok gives back the resulting row without storing it. Loading and saving
 * follow the same pattern: they return a choice or a refusal text and leave the action to the
 * caller.
 */
#include "commands/script_dialogs.h"

#include "host/script_context.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {

std::optional<ScriptProperties> ScriptProperties::Open(const ScriptEntry& row,
                                                       const std::vector<std::string>& lines,
                                                       SelfDescriptionRunner& runner,
                                                       std::string& error) {
  const DescriptionResult result = runner.Describe(lines, DescriptionRun::kProperties);
  if (!result.ok) {
    error = result.error;
    return std::nullopt;
  }
  ScriptProperties properties(row);
  // Without a declared list option_items_ stays empty, which hides the drop-down and makes Ok keep
  // the row's option.
  if (!result.declared.option.empty())
    properties.option_items_ = OptionItems(result.declared.option);
  properties.declared_kind_ = result.declared.schedule_kind;
  return properties;
}

std::string ScriptProperties::Caption() const { return shown.name + Sjis("のプロパティ"); }

bool ScriptProperties::schedule_button_visible() const {
  return shown.start_condition != Sjis("通常");
}

std::optional<std::string> ScriptProperties::CommandText(std::string_view start_character) const {
  if (shown.command.empty()) return std::nullopt;
  return std::string(start_character) + "@ " + shown.command;
}

std::optional<std::string> ScriptProperties::DescriptionLink() const {
  return FirstWebAddress(shown.description);
}

ScriptEntry ScriptProperties::Ok() const {
  ScriptEntry row = shown;
  // An emptied drop-down does not clear the option; the earlier text stays in the row.
  if (options_visible() && !option_text.empty()) row.option = option_text;
  return row;
}

std::optional<std::string> FirstWebAddress(std::string_view text) {
  std::size_t start = SjisFindNoCase(text, "HTTP://");
  const std::size_t secure = SjisFindNoCase(text, "HTTPS://");
  if (secure < start) start = secure;
  if (start == std::string_view::npos) return std::nullopt;
  std::size_t end = start;
  while (end < text.size()) {
    const auto byte = static_cast<unsigned char>(text[end]);
    // Shift_JIS lead bytes lie above "z", so Japanese text directly after the address ends it, as
    // do "{", "|", "}" and "~".
    if (byte <= ' ' || byte > 'z') break;
    ++end;
  }
  return std::string(text.substr(start, end - start));
}

LoadChoice ChooseScriptToLoad(const ScriptRegistry& registry, std::optional<std::size_t> row) {
  const auto entries = registry.Entries();
  // `row` indexes the registry's entries in their present order; an index past the end is treated
  // like no choice.
  if (!row || *row >= entries.size()) {
    return {std::nullopt, Sjis("読み込みたいスクリプトを選択してください")};
  }
  return {entries[*row].name, ""};
}

SavePlan PlanSave(std::string_view editor_text, SelfDescriptionRunner& runner) {
  SavePlan plan;
  plan.refusal = SaveCheckMessage(editor_text);
  // The text check comes first, so a script with a missing declaration is not run at all.
  if (!plan.refusal.empty()) return plan;
  const DescriptionResult result = runner.Describe(SplitLines(editor_text), DescriptionRun::kSave);
  if (!result.ok) {
    plan.error = result.error;
    return plan;
  }
  plan.proposed_name = result.declared.title;
  return plan;
}

}  // namespace tovi
