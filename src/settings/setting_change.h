#pragma once
// A setting changed by hand (the command line, a settings page): the value is checked against
// its setting's type, range and choices before anything is changed, and a change that the
// window makes together with it (the carrier's 最大文字数) is made too.

#include <optional>
#include <string>
#include <string_view>

#include "settings/key_table.h"
#include "settings/settings_store.h"

namespace tovi {

// `value` is Shift_JIS as typed; a list of lines is given with one line per line. Nullopt when
// the setting was changed; else the refusal (Shift_JIS), and nothing was changed. A list
// control is refused: its rows have their own editors.
std::optional<std::string> ChangeSetting(SettingsStore& settings, const KeyItem& item,
                                         std::string_view value);

}  // namespace tovi
