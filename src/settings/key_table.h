#pragma once
// The settings key table as data: every setting the program keeps, by its key name. Code asks
// for a setting by key name only; section and identifier (the entry name in the settings file)
// live here and nowhere else. Key and section names are the UTF-8 source forms; the file holds
// their Shift_JIS forms.

#include <span>
#include <string_view>

namespace tovi {

enum class ValueType {
  kText,
  kProtectedText,  // a password: stored only in protected form
  kBool,
  kInt,
  kLines,        // list of lines: <ident>_ItemCount, <ident>_Item0, ...
  kListControl,  // list control: <ident>_c, <ident>_d0, ...
};

enum class Storage {
  kStored,        // read at load, written at save
  kWrittenEmpty,  // declared, never read; written with an empty value at every save
  kUnused,        // declared, never read nor written
  kSessionOnly,   // not in the file; starts at its default at every program start
};

struct KeyItem {
  std::string_view key_name;
  std::string_view section;
  std::string_view ident;
  ValueType type;
  std::string_view default_text;
  Storage storage = Storage::kStored;
};

std::span<const KeyItem> KeyTable();

// nullptr when the name is not in the table.
const KeyItem* FindKey(std::string_view key_name);

}  // namespace tovi
