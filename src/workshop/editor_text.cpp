#include "workshop/editor_text.h"

#include "mailformat/line_breaks.h"

namespace tovi {

// CR and LF are never trail bytes of Shift_JIS, so the text is walked byte by byte.
std::string EditorTextOf(std::string_view file_text) {
  std::string out;
  out.reserve(file_text.size());
  for (std::size_t i = 0; i < file_text.size(); ++i) {
    if (file_text[i] != '\r') {
      out += file_text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < file_text.size() && file_text[i + 1] == '\n') ++i;
  }
  return out;
}

std::string FileTextOf(std::string_view editor_text) { return NormaliseLineBreaks(editor_text); }

}  // namespace tovi
