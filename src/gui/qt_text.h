#pragma once
// The window's edge of the text rule: the program holds Shift_JIS, Qt holds UTF-16.

#include <QString>
#include <string>
#include <string_view>

#include "text/code_page.h"

namespace tovi::gui {

inline QString ToQt(std::string_view sjis) { return QString::fromStdString(SjisToUtf8(sjis)); }

inline std::string FromQt(const QString& text) { return Utf8ToSjis(text.toStdString()); }

// A literal of the source (UTF-8) as a widget shows it.
inline QString Caption(const char* utf8) { return QString::fromUtf8(utf8); }

// The core writes line breaks as CR, CR LF or LF CR; a message box wants LF.
QString MessageText(std::string_view sjis);

}  // namespace tovi::gui
