/*
 * Turns each line feed inside the value into CR LF.
 */
#include "mailformat/header_fold.h"

namespace tovi {

void AppendHeader(std::string& out, std::string_view name, std::string_view value) {
  out.append(name).append(": ");
  for (std::size_t pos = 0;;) {
    const std::size_t fold = value.find('\n', pos);
    // With no fold left, the huge count makes substr take the rest.
    out.append(value.substr(pos, fold - pos)).append("\r\n");
    if (fold == std::string_view::npos) return;
    pos = fold + 1;
  }
}

}  // namespace tovi
