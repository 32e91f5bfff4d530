#pragma once
// The workshop editor's highlighting of the script words it knows (case-insensitive, whole
// words), shared by every editor that shows a script.

#include <QRegularExpression>
#include <QSyntaxHighlighter>

namespace tovi::gui {

class ScriptHighlighter : public QSyntaxHighlighter {
 public:
  explicit ScriptHighlighter(QTextDocument* document);

 protected:
  void highlightBlock(const QString& text) override;

 private:
  QRegularExpression words_;
};

}  // namespace tovi::gui
