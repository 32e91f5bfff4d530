/*
 * Converts core text for message boxes, replacing CR pairs before lone CRs so that no break
 * doubles.
 */
#include "gui/qt_text.h"

namespace tovi::gui {

QString MessageText(std::string_view sjis) {
  QString text = ToQt(sjis);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace tovi::gui
