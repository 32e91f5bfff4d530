#include "mailformat/header_block.h"

#include <algorithm>

#include "text/sjis.h"

namespace tovi {

std::string RawHeaderBlock(std::string_view raw, std::size_t& body_offset) {
  std::string header;
  std::size_t pos = 0;
  while (pos < raw.size()) {
    std::size_t end = raw.find('\n', pos);
    std::size_t next = end == std::string_view::npos ? raw.size() : end + 1;
    std::string_view line =
        raw.substr(pos, (end == std::string_view::npos ? raw.size() : end) - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = next;
    if (line.empty()) break;
    header.append(line);
    header.append("\r\n");
  }
  body_offset = pos;
  return header;
}

namespace {

// The line at `pos` (ended by CR LF, LF or a lone CR, as SplitLines cuts them); `pos` moves to
// the next line.
std::string_view NextLine(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
  pos = end;
  if (pos < text.size() && text[pos] == '\r') ++pos;
  if (pos < text.size() && text[pos] == '\n') ++pos;
  return text.substr(start, end - start);
}

}  // namespace

// Unfolded here rather than with g_mime_utils_header_unfold, which keeps control bytes at the
// ends of a value and joins the lines at a lone CR, where the relay has always ended the line.
// Read in place: it runs several times for every mail.
std::string HeaderField(std::string_view header, std::string_view name) {
  for (std::size_t pos = 0; pos < header.size();) {
    const std::string_view line = NextLine(header, pos);
    if (line.size() <= name.size() || line[name.size()] != ':' ||
        !SjisEqualsNoCase(line.substr(0, name.size()), name)) {
      continue;
    }
    std::string value(line.substr(name.size() + 1));
    while (pos < header.size() && (header[pos] == ' ' || header[pos] == '\t')) {
      value += NextLine(header, pos);
    }
    return std::string(TrimBlanks(value));
  }
  return {};
}

std::vector<std::pair<std::string, std::string>> HeaderLines(std::string_view lines) {
  std::vector<std::pair<std::string, std::string>> headers;
  for (const std::string& line : SplitLines(lines)) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    std::string value = line.substr(colon + 1);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    headers.emplace_back(line.substr(0, colon), value);
  }
  return headers;
}

}  // namespace tovi
