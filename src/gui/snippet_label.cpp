/*
 * Makes a label a drag source whose payload is a snippet kind's number as decimal text, and reads
 * such a payload back. A left press stores its position, a move far enough from it starts a copy
 * drag, and SnippetOf undoes on the receiving side what SnippetData wrote.
 */
#include "gui/snippet_label.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>

#include "gui/qt_text.h"

namespace tovi::gui {

std::optional<SnippetKind> SnippetOf(const QMimeData& data) {
  if (!data.hasFormat(kSnippetMimeType)) return std::nullopt;
  bool ok = false;
  const int number = data.data(kSnippetMimeType).toInt(&ok);
  // Looking the number up among the known kinds, rather than casting it, makes unparsable text and
  // an unknown number both end in nullopt.
  for (SnippetKind kind : kSnippetKinds) {
    if (ok && static_cast<int>(kind) == number) return kind;
  }
  return std::nullopt;
}

QMimeData* SnippetData(SnippetKind kind) {
  auto* data = new QMimeData;
  data->setData(kSnippetMimeType, QByteArray::number(static_cast<int>(kind)));
  return data;
}

SnippetLabel::SnippetLabel(SnippetKind kind, const QString& caption)
    : QLabel(caption.isEmpty() ? ToQt(SnippetCaption(kind)) : caption), kind_(kind) {
  setObjectName(QString("snippet_%1").arg(static_cast<int>(kind)));
  if (!SnippetHint(kind).empty()) setToolTip(ToQt(SnippetHint(kind)));
  setCursor(Qt::OpenHandCursor);
}

void SnippetLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) press_ = event->position().toPoint();
  QLabel::mousePressEvent(event);
}

void SnippetLabel::mouseMoveEvent(QMouseEvent* event) {
  if (!press_ || !(event->buttons() & Qt::LeftButton) ||
      (event->position().toPoint() - *press_).manhattanLength() <
          QApplication::startDragDistance()) {
    QLabel::mouseMoveEvent(event);
    return;
  }
  // Cleared before exec, which blocks until the drop, so one press starts at most one drag.
  press_.reset();
  auto* drag = new QDrag(this);
  drag->setMimeData(SnippetData(kind_));
  drag->exec(Qt::CopyAction);
}

}  // namespace tovi::gui
