#pragma once
// The switches each relayed text is processed under: which menu call it answers, which built-in
// filters are off for it, whether the built-in filter skips it, and whether detail information
// and numbering are added. Reset by the receive cycle for every mail; changed by phone commands
// and scripts; read by the filter, the HTML conversion, the splitter and the pipeline.

#include <algorithm>
#include <string>
#include <vector>

namespace tovi {

struct ItemSwitches {
  std::string menu_command;                   // script object Menu
  std::string menu_option;                    // script object MenuOption
  std::vector<std::string> disabled_filters;  // decimal numbers, as DisableMailFilter adds them
  bool mail_filter_flag = true;               // false: the built-in filter skips the next text once
  bool detail_flag = true;                    // false: no detail, numbering line or numbered sender

  // What the receive cycle does before every mail: the filters of the last mail are on again
  // and detail information is added. The menu call and a pending filter skip are kept.
  void ResetForMail() {
    disabled_filters.clear();
    detail_flag = true;
  }

  bool IsFilterDisabled(int number) const {
    const std::string text = std::to_string(number);
    return std::find(disabled_filters.begin(), disabled_filters.end(), text) !=
           disabled_filters.end();
  }
};

// The filter numbers that have an effect.
inline constexpr int kMfDeleteSpace = 1;       // mf_DeleteSpace: keep half-width spaces
inline constexpr int kMfExtractTableData = 2;  // mf_ExtractTableData: mark table cells

}  // namespace tovi
