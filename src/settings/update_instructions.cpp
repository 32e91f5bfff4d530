#include "settings/update_instructions.h"

#include "text/sjis.h"

namespace tovi {
namespace {

bool IsSectionHead(const std::string& line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

std::size_t FindLine(const std::vector<std::string>& lines, const std::string& wanted,
                     std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (lines[i] == wanted) return i;
  }
  return lines.size();
}

// Takes the section starting at `head` out of `lines`; returns its body (between head and END).
std::vector<std::string> TakeSection(std::vector<std::string>& lines, std::size_t head) {
  std::size_t end = head + 1;
  while (end < lines.size() && lines[end] != "END" && !IsSectionHead(lines[end])) ++end;
  std::vector<std::string> body(lines.begin() + head + 1, lines.begin() + end);
  std::size_t erase_to = (end < lines.size() && lines[end] == "END") ? end + 1 : end;
  lines.erase(lines.begin() + head, lines.begin() + erase_to);
  return body;
}

}  // namespace

UpdateInstructions ParseUpdateInstructions(const std::vector<std::string>& input) {
  UpdateInstructions result;
  std::vector<std::string> lines = input;

  if (std::size_t head = FindLine(lines, "[UPDATE]"); head < lines.size()) {
    result.has_update = true;
    result.script_names = TakeSection(lines, head);
    result.changed = true;
  }
  if (std::size_t head = FindLine(lines, "[ExtAdd]"); head < lines.size()) {
    std::vector<std::string> body = TakeSection(lines, head);
    std::size_t marker = FindLine(body, "<NewContChar>");
    if (marker < body.size()) {
      result.new_repeated_marked = true;
      result.new_repeated.assign(body.begin() + marker + 1, body.end());
    }
    result.changed = true;
  }
  // On the first line the head is not recognised at all.
  if (std::size_t head = FindLine(lines, "[UpdaterDir]", 1); head < lines.size()) {
    std::size_t count = head + 1 < lines.size() ? 2 : 1;
    if (count == 2) result.updater_dir = lines[head + 1];
    lines.erase(lines.begin() + head, lines.begin() + head + count);
    result.changed = true;
  }
  result.remaining_lines = std::move(lines);
  return result;
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find('\0') != std::string::npos || name.find('/') != std::string::npos) return false;
  // A backslash is a separator on the platform the updater comes from; look for it only on
  // character boundaries, since it is also a Shift_JIS trail byte.
  return SjisFind(name, "\\") == std::string::npos && SjisFind(name, "..") == std::string::npos;
}

}  // namespace tovi
