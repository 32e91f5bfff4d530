/*
 * Answers a request to change a start condition, time or days by filling in the dialog classes and
 * taking the new values from their Ok. The fill functions return a refusal text, empty on success,
 * and the first refusal ends the work. The answer then carries the schedule and days as they were,
 * so a request whose start condition fits but whose days do not changes nothing.
 */
#include "web/schedule_request.h"

#include <array>
#include <utility>

#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi::web {
namespace {

using Choice = StartConditionDialog::Choice;

// The names are indexed by the enum's value, so their order must follow that of Choice.
const std::string& ChoiceName(Choice choice) {
  static const std::array<const char*, 3> kNames = {"通常", "一定間隔", "指定時間"};
  return Sjis(kNames[choice]);
}

// The comparison is exact and against Shift_JIS names, so the request's text must be Shift_JIS
// too.
std::optional<Choice> ChoiceOf(std::string_view text) {
  for (Choice choice : {StartConditionDialog::kNormal, StartConditionDialog::kInterval,
                        StartConditionDialog::kClock}) {
    if (text == ChoiceName(choice)) return choice;
  }
  return std::nullopt;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Signs, spaces and empty text fail, so std::stoi in HoursAndMinutes gets nothing it would throw
// on.
bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

// "H:MM" or "HH:MM" as hours and minutes, not yet checked against a range.
std::optional<std::pair<int, int>> HoursAndMinutes(std::string_view time) {
  const std::size_t colon = time.find(':');
  // One or two hour digits are allowed, two minute digits required: "7:05" gives 7 and 5, while
  // "7:5" and "123:00" give nothing.
  if (colon == std::string_view::npos || colon == 0 || colon > 2) return std::nullopt;
  const std::string_view hours = time.substr(0, colon);
  const std::string_view minutes = time.substr(colon + 1);
  if (!AllDigits(hours) || minutes.size() != 2 || !AllDigits(minutes)) return std::nullopt;
  return std::make_pair(std::stoi(std::string(hours)), std::stoi(std::string(minutes)));
}

// The interval list's item for a time: "00:30" the first, a whole hour N item N.
std::optional<int> IntervalItemOf(std::string_view time) {
  // "01:00" gives item 1 and "23:00" item 23; "00:00", "01:30" and "24:00" match no item.
  const auto clock = HoursAndMinutes(time);
  if (!clock) return std::nullopt;
  const auto [hours, minutes] = *clock;
  if (hours == 0 && minutes == 30) return 0;
  if (minutes == 0 && hours >= 1 && hours <= 23) return hours;
  return std::nullopt;
}

// Tells a chosen interval from the list's prompt by looking for the dialog's text among the items.
bool ShowsAnItem(const StartConditionDialog& dialog) {
  for (const std::string& item : StartConditionDialog::IntervalItems()) {
    if (item == dialog.interval_text()) return true;
  }
  return false;
}

std::string FillInterval(StartConditionDialog& dialog, const std::optional<std::string>& time) {
  constexpr const char* kIntervals = "00:30, or a whole hour from 01:00 to 23:00";
  if (!time) {
    // The list keeps a stored interval; any other opening leaves it at its prompt.
    if (ShowsAnItem(dialog)) return {};
    return ChoiceName(StartConditionDialog::kInterval) + " needs a time: " + kIntervals;
  }
  const std::optional<int> item = IntervalItemOf(*time);
  if (!item) return Quoted(*time) + " is not an interval; give " + kIntervals;
  // The item number goes in, not the typed text, so "1:00" and "01:00" select the same item.
  dialog.select_interval_item(*item);
  return {};
}

std::string FillClock(StartConditionDialog& dialog, const std::optional<std::string>& time,
                      bool was_clock) {
  if (!time) {
    // A schedule that already ran at a clock time keeps that time; coming from another condition,
    // one must be given.
    if (was_clock) return {};
    return ChoiceName(StartConditionDialog::kClock) + " needs a time: HH:MM from 00:00 to 23:59";
  }
  const auto clock = HoursAndMinutes(*time);
  // The upper limits are checked here because HoursAndMinutes lets "24:00" or "12:75" through.
  // Negative values cannot arise from digits alone.
  if (!clock || clock->first > 23 || clock->second > 59) {
    return Quoted(*time) + " is not a time of day; give HH:MM from 00:00 to 23:59";
  }
  dialog.set_time_of_day(clock->first, clock->second);
  return {};
}

std::string OfferedChoices(const StartConditionDialog& dialog) {
  std::string offered;
  for (Choice choice : {StartConditionDialog::kNormal, StartConditionDialog::kInterval,
                        StartConditionDialog::kClock}) {
    if (!dialog.visible(choice)) continue;
    offered += (offered.empty() ? "" : " or ") + ChoiceName(choice);
  }
  return offered;
}

// The start-condition dialog's choice and field as the request gives them; the refusal, or "".
std::string FillStartCondition(StartConditionDialog& dialog, const Schedule& current,
                               const ScheduleRequest& request) {
  // A request that gives only a time keeps the condition the dialog opened with.
  Choice choice = dialog.choice();
  if (request.start_condition) {
    const std::optional<Choice> asked = ChoiceOf(*request.start_condition);
    if (!asked) {
      return Quoted(*request.start_condition) + " is not a start condition; give " +
             Sjis("通常, 一定間隔 or 指定時間");
    }
    choice = *asked;
  }
  // Checked after the fallback, so a condition taken over from the dialog must be on offer as
  // well.
  if (!dialog.visible(choice)) {
    return ChoiceName(choice) + " is not offered here; give " + OfferedChoices(dialog);
  }
  dialog.set_choice(choice);
  switch (choice) {
    case StartConditionDialog::kInterval:
      return FillInterval(dialog, request.time);
    case StartConditionDialog::kClock:
      // Asks `current` rather than the dialog, whose choice has just been overwritten.
      return FillClock(dialog, request.time, current.start_condition == ChoiceName(choice));
    default:
      // A time given with this condition is refused rather than silently dropped.
      return request.time ? ChoiceName(choice) + " takes no time" : std::string();
  }
}

// The day dialog's choice and boxes as the text gives them; the refusal, or "".
std::string FillDays(DaysDialog& dialog, std::string_view days) {
  // Matched as a whole before the loop, which would refuse its first character as no day name.
  if (days == Sjis("毎日")) {
    dialog.ChooseEveryDay();
    return {};
  }
  dialog.ChooseDays();
  // The request names the full set of days, not additions: "月水" ends with just those two ticked,
  // whatever was stored.
  for (int day = 0; day < 7; ++day) dialog.Tick(day, false);
  for (std::size_t pos = 0; pos < days.size();) {
    // Steps by whole Shift_JIS characters, so "月水" is read as two steps of two bytes. A repeated
    // day just ticks its box again, and empty text leaves all boxes clear for Ok to judge.
    const std::string_view character = days.substr(pos, SjisCharLength(days, pos));
    pos += character.size();
    const auto& names = DaysDialog::DayNames();
    int day = 0;
    while (day < 7 && names[day] != character) ++day;
    if (day == 7) {
      return Quoted(character) + " is not a day; give " + Sjis("毎日") + ", or days of " +
             Sjis("月火水木金土日");
    }
    dialog.Tick(day, true);
  }
  return {};
}

}  // namespace

ScheduleAnswer AnswerSchedule(const Schedule& current, std::string_view current_days,
                              int declared_kind, const ScheduleRequest& request) {
  const ScheduleAnswer unchanged{.schedule = current, .days = std::string(current_days)};
  ScheduleAnswer answer = unchanged;
  auto refused = [&](std::string refusal) {
    // Starts from `unchanged`, not `answer`, which may already hold an accepted start condition
    // when the days are refused.
    ScheduleAnswer kept = unchanged;
    kept.refusal = std::move(refusal);
    return kept;
  };
  // A dialog is opened only for a part the request changes; the other part is passed on exactly as
  // stored.
  if (request.changes_start()) {
    StartConditionDialog dialog(current, declared_kind);
    std::string refusal = FillStartCondition(dialog, current, request);
    if (!refusal.empty()) return refused(std::move(refusal));
    answer.schedule = dialog.Ok();
  }
  if (request.days) {
    DaysDialog dialog(current_days);
    std::string refusal = FillDays(dialog, *request.days);
    if (!refusal.empty()) return refused(std::move(refusal));
    DaysDialog::Answer days = dialog.Ok();
    // Filling the boxes can succeed and Ok still refuse; its own text is then passed on.
    if (!days.days) return refused(std::move(days.refusal));
    answer.days = *days.days;
  }
  return answer;
}

}  // namespace tovi::web
