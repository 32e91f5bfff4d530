/*
 * Undoes quoted-printable in one pass, copying plain bytes and settling each "=" by the one or two
 * bytes after it.
 */
#include "mailformat/quoted_printable.h"

#include "text/hex_digit.h"

namespace tovi {

std::string QuotedPrintableDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c != '=') {
      out += c;
      continue;
    }
    if (pos + 1 < text.size() && text[pos + 1] == '\n') {
      ++pos;
      continue;
    }
    // Drops the "=" and a single byte after it: "ab=4" gives "ab".
    if (pos + 2 >= text.size()) break;
    const char first = text[pos + 1];
    const char second = text[pos + 2];
    pos += 2;
    if (HexValue(first) >= 0 && HexValue(second) >= 0) {
      out += static_cast<char>(HexValue(first) * 16 + HexValue(second));
    } else if (first != '\r' || second != '\n') {
      // CR LF writes nothing, and `pos` is already past it.
      out += '=';
      out += first;
      out += second;
    }
  }
  return out;
}

}  // namespace tovi
