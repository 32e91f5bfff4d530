#pragma once
// The workshop's script editor: a plain text editor that keeps the indentation of the line
// above on Enter, highlights the script words and paints the lines the error locator marked.

#include <QPlainTextEdit>

#include "gui/script_highlighter.h"

namespace tovi::gui {

class ScriptEditor : public QPlainTextEdit {
 public:
  explicit ScriptEditor(QWidget* parent = nullptr);

  // Marks the lines first..last (1-based, inclusive); 0, 0 clears the marks.
  void MarkLines(int first, int last);
  int marked_first() const { return marked_first_; }
  int marked_last() const { return marked_last_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ScriptHighlighter* highlighter_;
  int marked_first_ = 0;
  int marked_last_ = 0;
};

}  // namespace tovi::gui
