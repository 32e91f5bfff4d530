/*
 * Watches the script editor's viewport and handles the two kinds of drag the workshop itself
 * starts. A snippet drop goes to InsertSnippet and a script file drop to OpenScriptFile, while
 * foreign drags pass through to the editor untouched. The object is a child of the editor and is
 * destroyed with it.
 */
#include "gui/editor_drop_target.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTextBlock>

#include "commands/script_registration.h"
#include "gui/qt_text.h"
#include "gui/script_icon_list.h"
#include "gui/snippet_label.h"
#include "text/sjis_literal.h"
#include "workshop/script_file_list.h"

namespace tovi::gui {
namespace {

bool IsOwnDrag(const QMimeData* data) {
  return data && (data->hasFormat(kSnippetMimeType) || data->hasFormat(kScriptFileMimeType));
}

}  // namespace

EditorDropTarget::EditorDropTarget(QPlainTextEdit& editor, SnippetSource snippets, Ui& ui)
    : QObject(&editor), editor_(editor), snippets_(std::move(snippets)), ui_(ui) {
  editor_.viewport()->setAcceptDrops(true);
  // A scroll area receives its drag and drop events on the viewport, so a filter on the editor
  // itself would miss them.
  editor_.viewport()->installEventFilter(this);
}

void EditorDropTarget::InsertSnippet(SnippetKind kind) {
  QStringList lines;
  for (const std::string& line : snippets_(kind)) lines.push_back(ToQt(line));
  // The lines go in before the caret's line, so that no line is cut in two.
  QTextCursor cursor = editor_.textCursor();
  cursor.movePosition(QTextCursor::StartOfBlock);
  cursor.insertText(lines.join('\n') + '\n');
  editor_.setFocus();
}

void EditorDropTarget::OpenScriptFile(const std::filesystem::path& path) {
  const std::optional<std::string> text = ReadScriptForEditor(path);
  if (!text) {
    ui_.ShowError(Sjis("スクリプトを読み込めません: ") + PathForMessage(path));
    return;
  }
  // Replacing the whole text this way also clears the editor's undo history.
  editor_.setPlainText(ToQt(*text));
  editor_.setFocus();
}

bool EditorDropTarget::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!IsOwnDrag(drag->mimeData())) return false;
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!IsOwnDrag(drop->mimeData())) return false;
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      if (auto kind = SnippetOf(*drop->mimeData())) InsertSnippet(*kind);
      if (auto path = ScriptFileOf(*drop->mimeData())) OpenScriptFile(*path);
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace tovi::gui
