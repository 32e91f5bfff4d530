#pragma once
// A schedule change given in words (the command line's start condition, time and days), carried
// out on the two schedule dialogs exactly as a person would fill them: the start-condition
// dialog opened on the stored texts with the choices the item offers, a choice and its field
// set, "OK"; the day dialog likewise. So the window and the command cannot give different texts.

#include <optional>
#include <string>
#include <string_view>

#include "web/schedule_texts.h"

namespace tovi::web {

// Every text Shift_JIS; an absent part stays as it is stored.
struct ScheduleRequest {
  std::optional<std::string> start_condition{};  // "通常", "一定間隔" or "指定時間"
  std::optional<std::string> time{};             // "HH:MM"
  std::optional<std::string> days{};             // "毎日", or characters of 月火水木金土日

  bool changes_start() const { return start_condition || time; }
  bool empty() const { return !changes_start() && !days; }
};

struct ScheduleAnswer {
  Schedule schedule{};  // start condition and time
  std::string days{};
  std::string refusal{};  // Shift_JIS; when set, nothing is to change
};

// `declared_kind` as for StartConditionDialog (favorites: kAllChoices). Parts the request leaves
// out are answered with the stored texts unchanged, not as the dialogs would redo them.
ScheduleAnswer AnswerSchedule(const Schedule& current, std::string_view current_days,
                              int declared_kind, const ScheduleRequest& request);

}  // namespace tovi::web
