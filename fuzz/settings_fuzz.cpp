// The settings file and the list files are written by hand and by other programs: whatever
// bytes they hold, parsing must neither crash nor read out of bounds, and what was parsed must
// survive a write and a second read unchanged.

#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/ini_document.h"
#include "settings/list_control_data.h"
#include "text/sjis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  tovi::IniDocument ini(input);
  ini.Set("Form1\\x", "4", "value");
  ini.Remove("Form1\\x", "5");
  tovi::IniDocument again(ini.Serialize());
  if (again.Get("Form1\\x", "4") != "value") __builtin_trap();

  for (bool check_states : {false, true}) {
    tovi::ListFileLayout layout{.check_state_lines = check_states, .accept_without_marker = true};
    tovi::DecodedListFile decoded = tovi::DecodeListFile(tovi::SplitLines(input), layout);
    tovi::DecodedListFile round = tovi::DecodeListFile(
        tovi::SplitLines(tovi::JoinLines(tovi::EncodeListFile(decoded.data, layout))), layout);
    if (round.data.rows.size() != decoded.data.rows.size()) __builtin_trap();
  }
  return 0;
}
