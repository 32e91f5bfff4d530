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
  // A plain scan: find_first_of asks memchr of the two ends for every byte of the line.
  const std::size_t start = pos;
  std::size_t end = start;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  pos = end;
  if (pos < text.size() && text[pos] == '\r') ++pos;
  if (pos < text.size() && text[pos] == '\n') ++pos;
  return text.substr(start, end - start);
}

bool StartsField(std::string_view line, std::string_view name) {
  return line.size() > name.size() && line[name.size()] == ':' &&
         SjisEqualsNoCase(line.substr(0, name.size()), name);
}

// The value of the field whose first line is `line`, with the continuation lines from `pos`,
// which moves past them.
std::string UnfoldedValue(std::string_view header, std::string_view line, std::size_t name_size,
                          std::size_t& pos) {
  std::string value(line.substr(name_size + 1));
  while (pos < header.size() && (header[pos] == ' ' || header[pos] == '\t')) {
    value += NextLine(header, pos);
  }
  return std::string(TrimBlanks(value));
}

}  // namespace

// Unfolded here rather than with g_mime_utils_header_unfold, which keeps control bytes at the
// ends of a value and joins the lines at a lone CR, where the relay has always ended the line.
// Read in place: it runs several times for every mail.
std::string HeaderField(std::string_view header, std::string_view name) {
  for (std::size_t pos = 0; pos < header.size();) {
    const std::string_view line = NextLine(header, pos);
    if (StartsField(line, name)) return UnfoldedValue(header, line, name.size(), pos);
  }
  return {};
}

// A continuation line starts with a blank and so starts no field: skipping the ones of a field
// already unfolded leaves every count as a walk over all lines gives it.
void CollectHeaderFields(std::string_view header, std::span<WantedField> fields) {
  for (WantedField& field : fields) {
    field.value.clear();
    field.count = 0;
  }
  for (std::size_t pos = 0; pos < header.size();) {
    const std::string_view line = NextLine(header, pos);
    for (WantedField& field : fields) {
      if (!StartsField(line, field.name) || field.count++ > 0) continue;
      field.value = UnfoldedValue(header, line, field.name.size(), pos);
    }
  }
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
