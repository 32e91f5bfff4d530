#pragma once
// The settings file as lines, edited in place the way the platform's profile functions do:
// reading an entry finds it, writing one replaces its line or appends it to its section. Lines
// this program does not know (other sections, comments, garbage) are kept as they stand, so
// a save never loses what another writer put into the file. All text is Shift_JIS; section and
// entry names compare without regard to ASCII case.

#include <optional>
#include <string>
#include <string_view>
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
  // Index of the section's head line; npos when absent.
  std::size_t FindSection(std::string_view section) const;
  // Index of the entry line within the section starting at `head`; npos when absent.
  std::size_t FindEntry(std::size_t head, std::string_view name) const;
  // One past the section's last entry line (trailing blank lines stay after the section).
  std::size_t SectionEnd(std::size_t head) const;

  std::vector<std::string> lines_;
};

}  // namespace tovi
