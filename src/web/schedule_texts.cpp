/*
 * The constructors turn stored schedule texts into dialog state, and Ok turns that state back into
 * texts, so opening a dialog and confirming it rewrites the texts in their regular form. An
 * interval travels as a list item's caption, which Ok looks up again to find its time. Captions
 * and day characters are built and compared as Shift_JIS, like the stored texts.
 */
#include "web/schedule_texts.h"

#include <cstdio>

#include "text/lenient_number.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi::web {
namespace {

std::string TwoDigits(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

// The list item that stands for an interval time ("00:30" item 0, "NN:00" item N).
std::optional<int> IntervalItemOf(std::string_view time) {
  // "00:30" is the one interval with minutes. The other accepted texts run from "01:00" to
  // "23:00"; "00:00" and "24:00" give nullopt, so the constructor leaves the prompt text in the
  // list.
  if (time == "00:30") return 0;
  if (time.size() != 5 || time.substr(2) != ":00") return std::nullopt;
  const std::optional<int> hours = ParseInt(time.substr(0, 2));
  if (!hours || *hours < 1 || *hours > 23) return std::nullopt;
  return *hours;
}

std::string IntervalTime(int item) { return item == 0 ? "00:30" : TwoDigits(item) + ":00"; }

}  // namespace

StartConditionDialog::StartConditionDialog(const Schedule& current, int declared_kind)
    : interval_text_(Sjis("指定してください")) {
  switch (declared_kind) {
    case 0:
      visible_ = {true, false, false};
      break;
    case 1:
    case 2:
      visible_ = {false, true, true};
      break;
    default:  // 3, and kinds no script can declare: everything.
      visible_ = {true, true, true};
  }
  // The time is read only for the two conditions that have one. The present field values go along
  // as fallbacks, so a clock text without a colon leaves 10:00.
  if (current.start_condition == Sjis("一定間隔")) {
    choice_ = kInterval;
    if (auto item = IntervalItemOf(current.time)) select_interval_item(*item);
  } else if (current.start_condition == Sjis("指定時間")) {
    choice_ = kClock;
    const std::string_view time = current.time;
    const std::size_t colon = time.find(':');
    if (colon != std::string_view::npos) {
      set_time_of_day(ParseIntOr(time.substr(0, colon), hour_),
                      ParseIntOr(time.substr(colon + 1), minute_));
    }
  }
  // A stored choice the item does not offer gives way to one it does: with kind 0 a stored clock
  // time opens as normal, with kind 1 a stored "通常" opens as interval.
  if (!visible_[choice_]) choice_ = visible_[kNormal] ? kNormal : kInterval;
}

const std::vector<std::string>& StartConditionDialog::IntervalItems() {
  static const std::vector<std::string> items = [] {
    std::vector<std::string> list = {Sjis("30分間隔")};
    // The order matters: an item's index is its number of hours, which IntervalTime and
    // IntervalItemOf both rely on.
    for (int hours = 1; hours <= 23; ++hours) {
      list.push_back(std::to_string(hours) + Sjis("時間間隔"));
    }
    return list;
  }();
  return items;
}

const std::string& StartConditionDialog::ChoiceCaption(Choice choice) {
  switch (choice) {
    case kNormal:
      return Sjis("【通　　常】　携帯電話からのコマンド送信によって実行されます");
    case kInterval:
      return Sjis("【一定間隔】　設定した間隔で自動的に実行されます");
    default:
      return Sjis("【指定時間】　設定した時間になると自動的に実行されます");
  }
}

void StartConditionDialog::set_time_of_day(int hour, int minute) {
  // The fields take 0-23 and 0-59 only.
  if (hour >= 0 && hour <= 23) hour_ = hour;
  // Each part is judged alone, so 25:30 set over 10:00 gives 10:30.
  if (minute >= 0 && minute <= 59) minute_ = minute;
}

Schedule StartConditionDialog::Ok() const {
  switch (choice_) {
    case kInterval: {
      const auto& items = IntervalItems();
      for (std::size_t item = 0; item < items.size(); ++item) {
        // Only an exact caption counts: "3時間間隔" is item 3 and gives "03:00". Typed text or the
        // untouched prompt falls through to "00:30".
        if (items[item] == interval_text_) {
          return {Sjis("一定間隔"), IntervalTime(static_cast<int>(item))};
        }
      }
      return {Sjis("一定間隔"), "00:30"};
    }
    case kClock:
      return {Sjis("指定時間"), TwoDigits(hour_) + ":" + TwoDigits(minute_)};
    default:
      return {Sjis("通常"), ""};
  }
}

DaysDialog::DaysDialog(std::string_view days) {
  if (days == Sjis("毎日")) return;
  every_day_ = false;
  // Characters that name no day are passed over, and Ok writes the days in week order, so "水月"
  // comes back as "月水".
  for (int day = 0; day < 7; ++day) {
    ticked_[day] = SjisFind(days, DayNames()[day]) != std::string_view::npos;
  }
}

const std::array<std::string, 7>& DaysDialog::DayNames() {
  static const std::array<std::string, 7> names = {Sjis("月"), Sjis("火"), Sjis("水"), Sjis("木"),
                                                   Sjis("金"), Sjis("土"), Sjis("日")};
  return names;
}

// Clearing a box does not bring "毎日" back. A day outside 0 to 6 throws before anything changes.
void DaysDialog::Tick(int day, bool on) {
  ticked_.at(day) = on;
  if (on) every_day_ = false;
}

void DaysDialog::ChooseEveryDay() {
  every_day_ = true;
  ticked_.fill(false);
}

DaysDialog::Answer DaysDialog::Ok() const {
  if (every_day_) return {Sjis("毎日"), ""};
  std::string days;
  for (int day = 0; day < 7; ++day) {
    if (ticked_[day]) days += DayNames()[day];
  }
  if (days.empty()) return {std::nullopt, Sjis("曜日を一つ以上指定してください。")};
  return {days, ""};
}

}  // namespace tovi::web
