/*
 * Moves the template between its file and an editor, converting the text on each way. Loading over
 * a script in the workshop asks first, while opening the template for editing does not ask.
 */
#include "workshop/script_template.h"

#include "commands/script_registration.h"
#include "platform/files.h"
#include "text/sjis_literal.h"
#include "workshop/editor_text.h"

namespace tovi {

std::optional<std::string> ScriptTemplate::LoadIntoEditor() {
  const Question question{
      "",
      Sjis("KPXテンプレートを読み込みます\n現在編集中のスクリプトは消去されますがよろしいですか？"),
      {Choice::kOk, Choice::kCancel},
      // Without a window the script being edited is kept: nothing is replaced unasked.
      Choice::kCancel};
  // The question comes before the file is touched. After Cancel or a failed read the caller gets
  // nullopt and has no text to put in the editor.
  if (ui_.Ask(question) != Choice::kOk) return std::nullopt;
  const std::optional<std::string> text = ReadWholeFile(folder_.template_file());
  if (!text) {
    ui_.ShowError(Sjis("テンプレートファイルを読み込めません: ") +
                  PathForMessage(folder_.template_file()));
    return std::nullopt;
  }
  return EditorTextOf(*text);
}

// A file that cannot be read gives an empty text without an error box, so a first template can be
// written from nothing.
std::string ScriptTemplate::TextToEdit() const {
  return EditorTextOf(ReadWholeFile(folder_.template_file()).value_or(""));
}

bool ScriptTemplate::Save(std::string_view editor_text) {
  if (WriteWholeFile(folder_.template_file(), FileTextOf(editor_text))) return true;
  ui_.ShowError(Sjis("テンプレートファイルを書き込めません: ") +
                PathForMessage(folder_.template_file()));
  return false;
}

}  // namespace tovi
