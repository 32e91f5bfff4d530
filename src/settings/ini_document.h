#pragma once
// The settings file as lines, edited in place the way the platform's profile functions do:
// reading an entry finds it, writing one replaces its line or appends it to its section. Lines
// this program does not know (other sections, comments, garbage) are kept as they stand, so
// a save never loses what another writer put into the file. All text is Shift_JIS; section and
// entry names compare without regard to ASCII case. Lookups keep an index inside the document,
// so even reads are for one thread at a time.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovi {

class IniDocument {
 public:
  IniDocument() = default;
  explicit IniDocument(std::string_view content);

  std::optional<std::string> Get(std::string_view section, std::string_view name) const;
  void Set(std::string_view section, std::string_view name, std::string_view value);
  void Remove(std::string_view section, std::string_view name);

  // The file's content; every line ends with CR LF.
  std::string Serialize() const;

 private:
  // Where a section's first head line and the entries of the block under it are, by their names
  // with ASCII letters in upper case (names compare so; later repeats are never found, as with a
  // search from the top). Built at the first lookup, kept by Set, dropped by Remove.
  struct Section {
    std::size_t head = 0;
    std::unordered_map<std::string, std::size_t> entries{};
  };
  using Index = std::unordered_map<std::string, Section>;

  const Index& Lookup() const;
  // The entry's line; npos when absent.
  std::size_t FindEntry(std::string_view section, std::string_view name) const;
  // One past the section's last entry line (trailing blank lines stay after the section).
  std::size_t SectionEnd(std::size_t head) const;
  // Inserts `line` at `at`, moving the index's later lines down one.
  void InsertLine(std::size_t at, std::string line);

  std::vector<std::string> lines_;
  mutable std::optional<Index> index_;
};

}  // namespace tovi
