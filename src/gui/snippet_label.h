#pragma once
// A label of the workshop's debug panel that can be dragged onto the script editor, which then
// inserts the label's snippet (see workshop/workshop_snippets.h and EditorDropTarget).

#include <QLabel>
#include <QMimeData>
#include <optional>

#include "workshop/workshop_snippets.h"

namespace tovi::gui {

// The drag's data type; the data is the snippet kind's number.
inline constexpr const char* kSnippetMimeType = "application/x-tovi-snippet";

std::optional<SnippetKind> SnippetOf(const QMimeData& data);
QMimeData* SnippetData(SnippetKind kind);

class SnippetLabel : public QLabel {
 public:
  // Shows `caption`, or the snippet's own caption when it is empty.
  explicit SnippetLabel(SnippetKind kind, const QString& caption = {});

  SnippetKind kind() const { return kind_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  SnippetKind kind_;
  std::optional<QPoint> press_;
};

}  // namespace tovi::gui
