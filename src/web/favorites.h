#pragma once
// The favorites: pages the phone opens by number (B command) and the minute tick fetches on
// their schedule. The list lives in the settings as the list control お気に入り, read and
// written at the moment of use so the favorites page and the phone always see one list.

#include <cstddef>
#include <string>
#include <vector>

#include "settings/list_control_data.h"
#include "settings/settings_store.h"
#include "web/schedule_texts.h"

namespace tovi::web {

struct Favorite {
  std::string number;           // "No": the position from 1, as text
  std::string name;             // "名前"
  std::string address;          // "URL"
  std::string start_condition;  // "起動条件": "通常", "一定間隔" or "指定時間"
  std::string time;             // "時間"
  std::string days;             // "曜日"
};

std::vector<Favorite> FavoritesFromList(const ListControlData& list);

class FavoritesList {
 public:
  explicit FavoritesList(SettingsStore& settings) : settings_(settings) {}

  std::vector<Favorite> All() const { return FavoritesFromList(settings_.GetList(kKey)); }

  // "登録": the address field gets "Http://" in front when it lacks a scheme (the field shows
  // the completed address afterwards). Returns the message to show, empty when a row was added.
  std::string Register(const std::string& name_field, std::string& url_field);
  // "内蔵ﾌﾞﾗｳｻﾞから貼付": the current page's address and title into the fields, then "登録".
  std::string PasteFromBrowser(const std::string& web_url, const std::string& web_title,
                               std::string& name_field, std::string& url_field);
  // "削除": removes the rows at the given positions (from 0) and numbers the rest 1, 2, ...
  void Remove(const std::vector<std::size_t>& rows);
  // "お気に入りの編集"'s OK: the five edited values back into the row at `row` (from 0).
  void Update(std::size_t row, const Favorite& edited);

  static constexpr const char* kKey = "お気に入り";

 private:
  void Store(const std::vector<Favorite>& favorites);

  SettingsStore& settings_;
};

// "お気に入りの編集", opened by "プロパティ" on one row: the five values as the fields show
// them, the two "設定" buttons' dialogs, and "OK" writing them back into the row.
class FavoriteEditor {
 public:
  FavoriteEditor(FavoritesList& list, std::size_t row);

  Favorite& values() { return values_; }
  // The first "設定": favorites offer every start condition.
  StartConditionDialog OpenStartCondition() const;
  void ApplyStartCondition(const Schedule& schedule);
  // The second "設定".
  DaysDialog OpenDays() const { return DaysDialog(values_.days); }
  void ApplyDays(const std::string& days) { values_.days = days; }
  // The time as it stands beside the start condition.
  std::string TimeCaption() const;
  void Ok() { list_.Update(row_, values_); }

 private:
  FavoritesList& list_;
  std::size_t row_;
  Favorite values_;
};

}  // namespace tovi::web
