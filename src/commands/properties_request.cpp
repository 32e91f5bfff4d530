/*
 * Checks a request against what the properties offer and only then writes it into them. The option
 * and the schedule can each be refused, and both are judged before the first assignment, so a
 * refusal leaves the properties as they were.
 */
#include "commands/properties_request.h"

#include <algorithm>

#include "text/sjis_literal.h"

namespace tovi {
namespace {

// A row that runs "通常" keeps it: asking for just that changes nothing.
bool AsksForNormalOnly(const web::ScheduleRequest& request) {
  return !request.time && request.start_condition == Sjis("通常");
}

// Returns "" when the option is accepted. An empty option is refused even if the script's list
// contains an empty item, and the offered list leaves such items out.
std::string OptionRefusal(const ScriptProperties& properties, const std::string& option) {
  const std::string& name = properties.shown.name;
  if (!properties.options_visible()) return name + " offers no options";
  const std::vector<std::string>& items = properties.option_items();
  if (!option.empty() && std::find(items.begin(), items.end(), option) != items.end()) return {};
  std::string offered;
  for (const std::string& item : items) {
    if (!item.empty()) offered += (offered.empty() ? "" : ", ") + item;
  }
  return "\"" + option + "\" is not an option of " + name + "; give one of: " + offered;
}

}  // namespace

std::string FillProperties(ScriptProperties& properties, const PropertiesRequest& request) {
  const ScriptEntry& shown = properties.shown;
  web::ScheduleRequest schedule = request.schedule;
  if (schedule.changes_start() && !properties.schedule_button_visible()) {
    if (!AsksForNormalOnly(schedule)) {
      return shown.name + " runs " + Sjis("通常") +
             " (by mail and by menu); a start condition is set only for a script registered "
             "with a schedule";
    }
    // Dropping the start condition lets the rest of the request go on to AnswerSchedule instead of
    // being refused over a value the row already has.
    schedule.start_condition.reset();
  }
  if (request.option) {
    std::string refusal = OptionRefusal(properties, *request.option);
    if (!refusal.empty()) return refusal;
  }
  const web::ScheduleAnswer answer = web::AnswerSchedule(
      {shown.start_condition, shown.time}, shown.days, properties.declared_kind(), schedule);
  if (!answer.refusal.empty()) return answer.refusal;
  // Nothing before this point writes to the properties; a new refusal belongs above it.
  properties.shown.start_condition = answer.schedule.start_condition;
  properties.shown.time = answer.schedule.time;
  properties.shown.days = answer.days;
  if (request.option) properties.option_text = *request.option;
  return {};
}

}  // namespace tovi
