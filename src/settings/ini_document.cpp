#include "settings/ini_document.h"

#include "text/sjis.h"

namespace tovi {
namespace {

constexpr std::size_t kNone = std::string::npos;

// The section name of a "[name]" line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  std::string_view trimmed = TrimBlanks(line);
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return std::nullopt;
  return trimmed.substr(1, trimmed.size() - 2);
}

// The entry name of a "name=value" line; '=' is ASCII, and never a trail byte, but names are
// found on character boundaries all the same.
std::optional<std::string_view> EntryName(std::string_view line, std::size_t* value_at) {
  std::size_t eq = SjisFind(line, "=");
  if (eq == kNone) return std::nullopt;
  if (value_at) *value_at = eq + 1;
  return TrimBlanks(line.substr(0, eq));
}

}  // namespace

IniDocument::IniDocument(std::string_view content) : lines_(SplitLines(content)) {}

std::size_t IniDocument::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    auto name = SectionName(lines_[i]);
    if (name && SjisEqualsNoCase(*name, section)) return i;
  }
  return kNone;
}

std::size_t IniDocument::FindEntry(std::size_t head, std::string_view name) const {
  for (std::size_t i = head + 1; i < lines_.size() && !SectionName(lines_[i]); ++i) {
    auto entry = EntryName(lines_[i], nullptr);
    if (entry && SjisEqualsNoCase(*entry, name)) return i;
  }
  return kNone;
}

std::size_t IniDocument::SectionEnd(std::size_t head) const {
  std::size_t end = head + 1;
  for (std::size_t i = head + 1; i < lines_.size() && !SectionName(lines_[i]); ++i) {
    if (!TrimBlanks(lines_[i]).empty()) end = i + 1;
  }
  return end;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view name) const {
  std::size_t head = FindSection(section);
  if (head == kNone) return std::nullopt;
  std::size_t at = FindEntry(head, name);
  if (at == kNone) return std::nullopt;
  std::size_t value_at = 0;
  EntryName(lines_[at], &value_at);
  return lines_[at].substr(value_at);
}

void IniDocument::Set(std::string_view section, std::string_view name, std::string_view value) {
  std::string line = std::string(name) + "=" + std::string(value);
  std::size_t head = FindSection(section);
  if (head == kNone) {
    if (!lines_.empty() && !TrimBlanks(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::move(line));
    return;
  }
  std::size_t at = FindEntry(head, name);
  if (at != kNone) {
    lines_[at] = std::move(line);
  } else {
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(head)), std::move(line));
  }
}

void IniDocument::Remove(std::string_view section, std::string_view name) {
  std::size_t head = FindSection(section);
  if (head == kNone) return;
  std::size_t at = FindEntry(head, name);
  if (at != kNone) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
}

std::string IniDocument::Serialize() const { return JoinLines(lines_); }

}  // namespace tovi
