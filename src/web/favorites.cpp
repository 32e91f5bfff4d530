/*
 * Each change to the favorites is a full round trip: the rows are read from the settings, turned
 * into Favorite records, altered and written back as a whole, so nothing is cached between calls.
 * Registering and removing number the rows by position from 1; editing leaves the number alone.
 * The editor works on its own copy of one row, and the list changes only when Ok hands that copy
 * to Update.
 */
#include "web/favorites.h"

#include <algorithm>

#include "text/sjis_literal.h"
#include "web/text_scan.h"

namespace tovi::web {
namespace {

std::string Column(const ListRow& row, std::size_t index) {
  // A row with fewer texts than columns reads as empty fields instead of running past the end.
  return index < row.texts.size() ? row.texts[index] : std::string();
}

// The order of the texts must match the column indexes 0 to 4 in FavoritesFromList, or the fields
// change places on the next read.
ListRow RowOf(const Favorite& favorite) {
  return {
      favorite.number,
      false,
      {favorite.name, favorite.address, favorite.start_condition, favorite.time, favorite.days}};
}

// Column widths for a list that was never shown (a fresh settings file).
const std::vector<int> kDefaultWidths = {30, 120, 240, 70, 50, 70};

}  // namespace

std::vector<Favorite> FavoritesFromList(const ListControlData& list) {
  std::vector<Favorite> favorites;
  for (const ListRow& row : list.rows) {
    favorites.push_back({row.caption, Column(row, 0), Column(row, 1), Column(row, 2),
                         Column(row, 3), Column(row, 4)});
  }
  return favorites;
}

void FavoritesList::Store(const std::vector<Favorite>& favorites) {
  // The stored list is the starting point, so what it holds besides the rows, such as the column
  // widths, survives the write.
  ListControlData list = settings_.GetList(kKey);
  if (list.column_widths.empty()) list.column_widths = kDefaultWidths;
  list.rows.clear();
  for (const Favorite& favorite : favorites) list.rows.push_back(RowOf(favorite));
  settings_.SetList(kKey, std::move(list));
}

std::string FavoritesList::Register(const std::string& name_field, std::string& url_field) {
  if (url_field.empty()) return Sjis("URLを指定してください");
  // Completed in the caller's own string, so the field and the stored row agree.
  url_field = CompleteAddress(url_field);
  std::vector<Favorite> favorites = All();
  favorites.push_back({std::to_string(favorites.size() + 1),
                       name_field.empty() ? Sjis("名称なし") : name_field, url_field, Sjis("通常"),
                       "", Sjis("毎日")});
  Store(favorites);
  return {};
}

std::string FavoritesList::PasteFromBrowser(const std::string& web_url,
                                            const std::string& web_title, std::string& name_field,
                                            std::string& url_field) {
  if (web_url.empty()) return Sjis("ブラウザがホームページを読み込んでいません");
  url_field = web_url;
  name_field = web_title;
  return Register(name_field, url_field);
}

void FavoritesList::Remove(const std::vector<std::size_t>& rows) {
  std::vector<Favorite> kept;
  const std::vector<Favorite> favorites = All();
  for (std::size_t i = 0; i < favorites.size(); ++i) {
    if (std::find(rows.begin(), rows.end(), i) == rows.end()) kept.push_back(favorites[i]);
  }
  // With rows 1, 2, 3 and position 1 removed, the old row 3 becomes number 2. Positions past the
  // end or given twice in `rows` have no further effect.
  for (std::size_t i = 0; i < kept.size(); ++i) kept[i].number = std::to_string(i + 1);
  Store(kept);
}

void FavoritesList::Update(std::size_t row, const Favorite& edited) {
  std::vector<Favorite> favorites = All();
  // A position past the end leaves the list untouched, and the caller is not told.
  if (row >= favorites.size()) return;
  Favorite& target = favorites[row];
  target.name = edited.name;
  // The editor keeps the address as typed: only registration completes it.
  target.address = edited.address;
  target.start_condition = edited.start_condition;
  target.time = edited.time;
  target.days = edited.days;
  Store(favorites);
}

// Throws std::out_of_range when there is no such row. `list` is held by reference and must outlive
// the editor.
FavoriteEditor::FavoriteEditor(FavoritesList& list, std::size_t row)
    : list_(list), row_(row), values_(list.All().at(row)) {}

StartConditionDialog FavoriteEditor::OpenStartCondition() const {
  return StartConditionDialog({values_.start_condition, values_.time},
                              StartConditionDialog::kAllChoices);
}

void FavoriteEditor::ApplyStartCondition(const Schedule& schedule) {
  values_.start_condition = schedule.start_condition;
  values_.time = schedule.time;
}

std::string FavoriteEditor::TimeCaption() const { return values_.time + Sjis("分"); }

}  // namespace tovi::web
