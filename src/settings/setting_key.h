#pragma once
// A setting named by its key name, with the key table's row it names (nullptr when the name is
// not in the table). A name written in the code is found in the table while the program is
// compiled, so that the settings read at every mail cost no search; a name known only at run
// time (a script's, a command line's) is looked up when the key is made.

#include <concepts>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "settings/key_table.h"
#include "settings/key_table_rows.h"

namespace tovi {

class SettingKey {
 public:
  template <std::size_t N>
  consteval SettingKey(const char (&name)[N])  // NOLINT(google-explicit-constructor)
      : name_(name, N - 1), item_(RowAtCompileTime(name_)) {}
  SettingKey(std::string_view name)  // NOLINT(google-explicit-constructor)
      : name_(name), item_(FindKey(name)) {}
  // Any other text a name is held in (std::string, const char*), looked up at run time.
  template <typename Name>
  requires(std::convertible_to<const Name&, std::string_view> && !std::is_array_v<Name>)
      SettingKey(const Name& name)  // NOLINT(google-explicit-constructor)
      : SettingKey(std::string_view(name)) {}

  constexpr std::string_view name() const { return name_; }
  constexpr const KeyItem* item() const { return item_; }

 private:
  static consteval const KeyItem* RowAtCompileTime(std::string_view name) {
    for (const KeyItem& item : key_table_rows::kTable) {
      if (item.key_name == name) return &item;
    }
    return nullptr;
  }

  std::string_view name_;
  const KeyItem* item_ = nullptr;
};

}  // namespace tovi
