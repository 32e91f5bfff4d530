#pragma once
// The properties dialog "スクリプトのプロパティ" filled from words (the command line's
// `scripts set`), as a person would fill it: the start condition and time only where the
// dialog shows its "設定", through the start-condition dialog with the choices the script
// declares; the option only from the script's own list; the days through the day dialog.

#include <optional>
#include <string>

#include "commands/script_dialogs.h"
#include "web/schedule_request.h"

namespace tovi {

struct PropertiesRequest {
  web::ScheduleRequest schedule{};
  std::optional<std::string> option{};  // Shift_JIS

  bool empty() const { return schedule.empty() && !option; }
};

// Empty when `properties` now shows what was asked ("OK" then gives the row); else the refusal
// (Shift_JIS), and `properties` is unchanged.
std::string FillProperties(ScriptProperties& properties, const PropertiesRequest& request);

}  // namespace tovi
