/*
 * Reads the header block once, line by line, holding a pointer to the value that continuation
 * lines still extend, and trims the values only after the last line.
 */
#include "mail/header_fields.h"

#include "text/sjis.h"

namespace tovi {
namespace {

bool IsContinuation(std::string_view line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

std::string_view LineAt(std::string_view header, std::size_t& pos) {
  const std::size_t end = header.find('\n', pos);
  std::string_view line = header.substr(pos, end == std::string_view::npos ? end : end - pos);
  // An unterminated last line moves `pos` to the end, so the caller's loop ends.
  pos = end == std::string_view::npos ? header.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::vector<std::string> HeaderFieldValues(std::string_view header, std::string_view name) {
  std::vector<std::string> values;
  std::string* current = nullptr;  // the field being unfolded, when it is one of ours
  for (std::size_t pos = 0; pos < header.size();) {
    const std::string_view line = LineAt(header, pos);
    if (IsContinuation(line)) {
      if (current) current->append(line);
      continue;
    }
    current = nullptr;
    // The size test guards the index; the colon must follow the name directly, so "To" does not
    // match "Topic:".
    if (line.size() > name.size() && line[name.size()] == ':' &&
        SjisEqualsNoCase(line.substr(0, name.size()), name)) {
      // Growing the vector can move its strings, so `current` is taken anew after each addition.
      values.emplace_back(line.substr(name.size() + 1));
      current = &values.back();
    }
  }
  for (std::string& value : values) value = std::string(TrimBlanks(value));
  return values;
}

}  // namespace tovi
