/*
 * Keeps edits and line marks in step: MarkLines records a range and paints it, and the first text
 * change afterwards clears it through the same method. Plain Enter is handled here, while other
 * keys go to the base class.
 */
#include "gui/script_editor.h"

#include <QKeyEvent>
#include <QTextBlock>

namespace tovi::gui {

ScriptEditor::ScriptEditor(QWidget* parent)
    : QPlainTextEdit(parent), highlighter_(new ScriptHighlighter(document())) {
  QFont font(QStringLiteral("Monospace"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(10);
  setFont(font);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  // An edit makes the old marks meaningless.
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (marked_first_ != 0) MarkLines(0, 0);
  });
}

void ScriptEditor::MarkLines(int first, int last) {
  marked_first_ = first;
  marked_last_ = last;
  QList<QTextEdit::ExtraSelection> marks;
  // With 0, 0 the first > 0 test fails at once, so the empty list passed below removes the old
  // marks. Block numbers start at 0, hence line - 1.
  for (int line = first; first > 0 && line <= last; ++line) {
    QTextBlock block = document()->findBlockByNumber(line - 1);
    if (!block.isValid()) break;
    QTextEdit::ExtraSelection mark;
    mark.format.setBackground(QColor(255, 200, 200));
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    mark.cursor = QTextCursor(block);
    marks.push_back(mark);
  }
  setExtraSelections(marks);
}

void ScriptEditor::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // A read-only viewer takes no line: the indentation below would be inserted past the lock.
  if (!enter || event->modifiers() != Qt::NoModifier || isReadOnly()) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  const QString line = textCursor().block().text();
  qsizetype indent = 0;
  while (indent < line.size() && (line[indent] == ' ' || line[indent] == '\t')) ++indent;
  // For "\t  Print" indent is 3, so the new line starts with that same tab and two spaces,
  // unconverted.
  textCursor().insertText("\n" + line.left(indent));
  ensureCursorVisible();
}

}  // namespace tovi::gui
