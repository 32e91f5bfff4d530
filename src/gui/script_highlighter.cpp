/*
 * Colours script words in bold blue as Qt hands over the text block by block. The word list is
 * joined into one regular expression when the highlighter is built, and that expression is then
 * reused for each block. No state is carried from one block to the next, so a line's colouring
 * depends on its own text alone.
 */
#include "gui/script_highlighter.h"

#include <QStringList>
#include <QTextCharFormat>

namespace tovi::gui {
namespace {

// The words go into the pattern unescaped, which works because they hold only letters and digits;
// an entry with a regex metacharacter would need escaping first.
const QStringList& HighlightedWords() {
  static const QStringList words = {"begin",
                                    "Category",
                                    "ChangeChr",
                                    "ChangeMailAddress",
                                    "Clip",
                                    "ClipNext",
                                    "Cls",
                                    "CR",
                                    "DefaultInterval",
                                    "DeleteBetweenBranket",
                                    "DeleteBetweenBranketAll",
                                    "DeleteFromTop",
                                    "DeleteLine",
                                    "DeleteLines",
                                    "DeleteToBottom",
                                    "DeleteToNull",
                                    "KPXOption",
                                    "DisableMailFilter",
                                    "Document",
                                    "DocumentCount",
                                    "end",
                                    "Extract",
                                    "FullToHalf",
                                    "Interval",
                                    "LF",
                                    "LineSearch",
                                    "MailAddress",
                                    "MailFilterFlag",
                                    "MailSubject",
                                    "Memo",
                                    "Menu",
                                    "MenuArg",
                                    "MenuCheck",
                                    "MenuOption",
                                    "Navigate",
                                    "Navigate2",
                                    "NaviMsg",
                                    "NextSearch",
                                    "PersonName",
                                    "Print",
                                    "ReadDocument",
                                    "Register",
                                    "Replace",
                                    "ReplaceAll",
                                    "SetKPXOption",
                                    "Title",
                                    "URLEncode",
                                    "URLEncodeByEUC",
                                    "var",
                                    "WebTitle",
                                    "WebURL",
                                    "WriteDocument"};
  return words;
}

}  // namespace

// The \b on both sides limits matches to whole words. It also makes the list order harmless: in
// "ClipNext" the alternative Clip comes first but fails at the closing \b, so matching goes on to
// ClipNext. Underscores and digits count as word characters, so "my_end" stays plain. Case is
// ignored, so "VAR" matches var.
ScriptHighlighter::ScriptHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document),
      words_(QString("\\b(%1)\\b").arg(HighlightedWords().join('|')),
             QRegularExpression::CaseInsensitiveOption) {}

void ScriptHighlighter::highlightBlock(const QString& text) {
  QTextCharFormat format;
  format.setForeground(QColor(0, 0, 160));
  format.setFontWeight(QFont::Bold);
  // Matches come left to right without overlap, so no character is formatted twice.
  for (auto match = words_.globalMatch(text); match.hasNext();) {
    const QRegularExpressionMatch word = match.next();
    // Positions are relative to the block: in "x := ClipNext;" the start is 5 and the length 8.
    // The casts are there because setFormat takes int.
    setFormat(static_cast<int>(word.capturedStart()), static_cast<int>(word.capturedLength()),
              format);
  }
}

}  // namespace tovi::gui
