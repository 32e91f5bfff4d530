#pragma once
// The script template "Template.Txt" of the program folder: "読込" puts it into the workshop
// editor after asking, "修正" edits the file itself in the dialog "テンプレート編集".

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui.h"
#include "settings/program_folder.h"

namespace tovi {

class ScriptTemplate {
 public:
  ScriptTemplate(const ProgramFolder& folder, Ui& ui) : folder_(folder), ui_(ui) {}

  // "読込": asks whether the script being edited may be replaced, then reads the template.
  // The editor's new text (lines ended by LF); nullopt when the answer was Cancel, or after an
  // error box when the file cannot be read.
  std::optional<std::string> LoadIntoEditor();

  // The text "修正" opens the dialog with: the template, or nothing when there is none yet.
  std::string TextToEdit() const;

  // The dialog's "OK": writes the editor's text as the template. False after an error box
  // when the file cannot be written; the old template is then untouched.
  bool Save(std::string_view editor_text);

 private:
  const ProgramFolder& folder_;
  Ui& ui_;
};

}  // namespace tovi
