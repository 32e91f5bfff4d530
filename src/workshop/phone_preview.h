#pragma once
// The workshop's look at what the phone would receive: a pane's text through the built-in
// filter, then split as for sending, with room for up to 50 pieces so that a long result
// shows its whole count rather than the relay's limit.

#include <cstddef>
#include <string>
#include <string_view>

#include "model/current_item.h"
#include "platform/ui.h"
#include "settings/monitor_log.h"
#include "settings/settings_store.h"

namespace tovi {

inline constexpr int kPreviewMaxPieces = 50;

struct PhonePreview {
  std::string text;        // the filtered pane ("ﾌｨﾙﾀｰ通過後の内容")
  std::size_t length = 0;  // its length in bytes
  int pieces = 0;          // "分割数"
};

// Runs the filter under the current item's switches, so that a skip or a space rule the last
// workshop run asked for applies (and a pending skip is used up, as the relay would). The
// split uses slots of its own: a relay that is between the pieces of a mail keeps its pieces,
// and 最大分割数 is never written, so nothing else can see the preview's 50.
PhonePreview PreviewForPhone(std::string_view text, const SettingsStore& settings,
                             CurrentItem& current, MonitorLog& monitor, Ui& ui);

}  // namespace tovi
