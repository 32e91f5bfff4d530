#pragma once
// What the script editor takes from the workshop's own drags: a snippet label's lines, put in
// before the line of the caret, and a script file of the icon list, which replaces the text.
// Other drops (text from elsewhere) are left to the editor.

#include <QObject>
#include <QPlainTextEdit>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "workshop/workshop_snippets.h"

namespace tovi::gui {

class EditorDropTarget : public QObject {
 public:
  using SnippetSource = std::function<std::vector<std::string>(SnippetKind)>;

  EditorDropTarget(QPlainTextEdit& editor, SnippetSource snippets, Ui& ui);

  // A drop of the label: inserts its lines on a line of their own at the caret, and gives the
  // editor the focus.
  void InsertSnippet(SnippetKind kind);
  // A drop of a script file: the editor's text becomes the file's (an error box when it
  // cannot be read, the text then stays).
  void OpenScriptFile(const std::filesystem::path& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPlainTextEdit& editor_;
  SnippetSource snippets_;
  Ui& ui_;
};

}  // namespace tovi::gui
