#pragma once
// The schedule options that `scripts set` and `favorites set` share: the fields of the
// start-condition and day dialogs, in the words a person types.

#include <string>

#include "cli/command_line.h"
#include "web/schedule_request.h"

namespace tovi::cli {

inline constexpr OptionInfo kStartOption = {
    .name = "start",
    .value_name = "WHEN",
    .help =
        "set: by command only (通常), at an interval (一定間隔) or at a time of day (指定時間)"};
inline constexpr OptionInfo kTimeOption = {
    .name = "time",
    .value_name = "HH:MM",
    .help = "set: the interval (00:30, or a whole hour 01:00 to 23:00) or the time of day"};
inline constexpr OptionInfo kDaysOption = {
    .name = "days",
    .value_name = "DAYS",
    .help = "set: every day (毎日), or the days to run on, as 月水金"};

// The schedule the options ask for, in Shift_JIS; what is not given stays.
inline web::ScheduleRequest ScheduleRequestOf(const CommandLine& command_line) {
  web::ScheduleRequest request;
  auto internal = [&](const char* name) -> std::optional<std::string> {
    std::optional<std::string> text = command_line.option(name);
    if (!text) return std::nullopt;
    return command_line.Internal(*text);
  };
  request.start_condition = internal("start");
  request.time = internal("time");
  request.days = internal("days");
  return request;
}

}  // namespace tovi::cli
