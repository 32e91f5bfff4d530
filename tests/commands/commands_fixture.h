#pragma once
// Settings, monitor and current item on virtual time: what the commands and the registry work
// on in tests. Texts are written in UTF-8 here and compared as Shift_JIS.

#include <string>
#include <string_view>

#include "model/current_item.h"
#include "settings/relay_state.h"
#include "support/settings_fixture.h"
#include "text/code_page.h"

namespace tovi::testing {

class CommandsFixture : public SettingsFixture {
 public:

  void Set(std::string_view key, std::string_view utf8_value) {
    settings.SetText(key, Utf8ToSjis(utf8_value));
  }
  bool MonitorShows(std::string_view utf8, NaviColour colour) const {
    const std::string wanted = Utf8ToSjis(utf8);
    for (const auto& line : monitor.lines()) {
      if (line.text.find(wanted) != std::string::npos && line.colour == colour) return true;
    }
    return false;
  }

  RelayState state;
  CurrentItem current;
};

// Shift_JIS of a UTF-8 test text.
inline std::string S(std::string_view utf8) { return Utf8ToSjis(utf8); }

}  // namespace tovi::testing
