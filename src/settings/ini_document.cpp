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

// A name as it compares: ASCII letters in upper case, every other byte as it is (the byte by
// byte comparison the names had always had).
std::string NameKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

}  // namespace

IniDocument::IniDocument(std::string_view content) : lines_(SplitLines(content)) {}

const IniDocument::Index& IniDocument::Lookup() const {
  if (index_) return *index_;
  index_.emplace();
  Section* block = nullptr;  // the block being read, unless it repeats an earlier section
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (auto section = SectionName(lines_[i])) {
      auto [at, added] = index_->try_emplace(NameKey(*section), Section{i});
      block = added ? &at->second : nullptr;
    } else if (auto entry = EntryName(lines_[i], nullptr); entry && block) {
      block->entries.try_emplace(NameKey(*entry), i);
    }
  }
  return *index_;
}

std::size_t IniDocument::FindEntry(std::string_view section, std::string_view name) const {
  const Index& index = Lookup();
  const auto block = index.find(NameKey(section));
  if (block == index.end()) return kNone;
  const auto entry = block->second.entries.find(NameKey(name));
  return entry == block->second.entries.end() ? kNone : entry->second;
}

std::size_t IniDocument::SectionEnd(std::size_t head) const {
  std::size_t end = head + 1;
  for (std::size_t i = head + 1; i < lines_.size() && !SectionName(lines_[i]); ++i) {
    if (!TrimBlanks(lines_[i]).empty()) end = i + 1;
  }
  return end;
}

void IniDocument::InsertLine(std::size_t at, std::string line) {
  for (auto& [name, block] : *index_) {
    if (block.head >= at) ++block.head;
    for (auto& [entry, line_number] : block.entries) {
      if (line_number >= at) ++line_number;
    }
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view name) const {
  const std::size_t at = FindEntry(section, name);
  if (at == kNone) return std::nullopt;
  std::size_t value_at = 0;
  EntryName(lines_[at], &value_at);
  return lines_[at].substr(value_at);
}

void IniDocument::Set(std::string_view section, std::string_view name, std::string_view value) {
  std::string line = std::string(name) + "=" + std::string(value);
  // The line's own name: `name`, unless that holds blanks at its ends or an '='. A line that
  // reads as a section head or as no entry at all (a name ending in a lead byte takes the '=')
  // moves where blocks end: the index is then read again.
  const std::optional<std::string_view> entry = EntryName(line, nullptr);
  const std::optional<std::string> key =
      entry && !SectionName(line) ? std::optional(NameKey(*entry)) : std::nullopt;
  const std::size_t found = FindEntry(section, name);
  const auto block = index_->find(NameKey(section));
  std::size_t at = found;
  if (found != kNone) {
    lines_[at] = std::move(line);  // the same name: the index holds
  } else if (block == index_->end()) {
    if (!lines_.empty() && !TrimBlanks(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(section) + "]");
    index_->try_emplace(NameKey(section), Section{lines_.size() - 1});
    at = lines_.size();
    lines_.push_back(std::move(line));
  } else {
    at = SectionEnd(block->second.head);
    InsertLine(at, std::move(line));
  }
  if (!key) {
    index_.reset();
  } else if (found == kNone) {
    index_->find(NameKey(section))->second.entries.try_emplace(*key, at);
  }
}

void IniDocument::Remove(std::string_view section, std::string_view name) {
  const std::size_t at = FindEntry(section, name);
  if (at == kNone) return;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
  // A repeat of the name further down the block is found now; the index is read again.
  index_.reset();
}

std::string IniDocument::Serialize() const { return JoinLines(lines_); }

}  // namespace tovi
