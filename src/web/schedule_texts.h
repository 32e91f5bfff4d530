#pragma once
// The two dialogs that edit a schedule (start condition with its time, and the days), as the
// logic behind their windows: what they show when opened on the stored texts, and the texts
// their "OK" gives back. Registered scripts and favorites share them.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovi::web {

struct Schedule {
  std::string start_condition;  // "通常", "一定間隔" or "指定時間"
  std::string time;             // "" / "00:30", "NN:00" / "HH:MM"
};

// "起動条件の設定".
class StartConditionDialog {
 public:
  enum Choice { kNormal, kInterval, kClock };
  // What a script declared (0 none, 1 interval, 2 clock, 3 both); favorites offer all.
  static constexpr int kAllChoices = 3;

  StartConditionDialog(const Schedule& current, int declared_kind);

  // The 24 list items: "30分間隔", "1時間間隔", ... "23時間間隔".
  static const std::vector<std::string>& IntervalItems();
  // The three explanations shown beside the choices.
  static const std::string& ChoiceCaption(Choice choice);

  bool visible(Choice choice) const { return visible_[choice]; }
  Choice choice() const { return choice_; }
  void set_choice(Choice choice) { choice_ = choice; }
  // The interval list's text: an item, or whatever was typed ("指定してください" at first).
  const std::string& interval_text() const { return interval_text_; }
  void set_interval_text(std::string text) { interval_text_ = std::move(text); }
  void select_interval_item(int item) { interval_text_ = IntervalItems().at(item); }
  int hour() const { return hour_; }
  int minute() const { return minute_; }
  void set_time_of_day(int hour, int minute);

  Schedule Ok() const;

 private:
  std::array<bool, 3> visible_{};
  Choice choice_ = kNormal;
  std::string interval_text_;
  int hour_ = 10;
  int minute_ = 0;
};

// "曜日設定".
class DaysDialog {
 public:
  explicit DaysDialog(std::string_view days);

  // The day characters in their order: 月 火 水 木 金 土 日.
  static const std::array<std::string, 7>& DayNames();

  bool every_day() const { return every_day_; }
  bool ticked(int day) const { return ticked_.at(day); }
  // Ticking a box selects "曜日を指定"; choosing "毎日" clears the boxes.
  void Tick(int day, bool on);
  void ChooseEveryDay();
  void ChooseDays() { every_day_ = false; }

  struct Answer {
    std::optional<std::string> days;  // the new days text
    std::string refusal;              // shown when no day is ticked; the dialog stays open
  };
  Answer Ok() const;

 private:
  bool every_day_ = true;
  std::array<bool, 7> ticked_{};
};

}  // namespace tovi::web
