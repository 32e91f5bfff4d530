/*
 * Converts between a script's declarations, its registration row and the list control's stored
 * form. EntryFromDeclarations builds a row from what a run declared, using ScheduleTimeText and
 * DayText for the schedule columns. ToListRow and FromListRow carry rows to and from the list
 * layout, and their column order has to stay the same in both.
 */
#include "commands/script_entry.h"

#include <array>
#include <cstdio>

#include "host/script_context.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

const std::array<const char*, 7>& DayCharacters() {
  // The position is the bit number in schedule_days, so Monday must stay first and the order
  // cannot change.
  static const std::array<const char*, 7> kDays = {"月", "火", "水", "木", "金", "土", "日"};
  return kDays;
}

}  // namespace

const std::vector<std::string>& ScriptColumnHeadings() {
  static const std::vector<std::string> kHeadings = {
      Sjis("スクリプト名"), Sjis("起動条件"), Sjis("起動間隔"),  Sjis("メニュー"),
      Sjis("オプション"),   Sjis("曜日"),     Sjis("KPXの説明"), Sjis("分類"),
  };
  return kHeadings;
}

// Returns a reference into `entry`, which must outlive the use of the text.
const std::string& ColumnText(const ScriptEntry& entry, ScriptColumn column) {
  switch (column) {
    case ScriptColumn::kName:
      return entry.name;
    case ScriptColumn::kStartCondition:
      return entry.start_condition;
    case ScriptColumn::kTime:
      return entry.time;
    case ScriptColumn::kCommand:
      return entry.command;
    case ScriptColumn::kOption:
      return entry.option;
    case ScriptColumn::kDays:
      return entry.days;
    case ScriptColumn::kDescription:
      return entry.description;
    case ScriptColumn::kCategory:
      break;
  }
  return entry.category;
}

ListRow ToListRow(const ScriptEntry& entry) {
  // The name is the caption, so texts[0] holds the start condition and each later column sits one
  // place below its ScriptColumn value.
  return ListRow{entry.name,
                 entry.enabled,
                 {entry.start_condition, entry.time, entry.command, entry.option, entry.days,
                  entry.description, entry.category}};
}

ScriptEntry FromListRow(const ListRow& row) {
  auto text = [&row](std::size_t i) { return i < row.texts.size() ? row.texts[i] : std::string(); };
  return ScriptEntry{row.caption, row.checked, text(0), text(1), text(2),
                     text(3),     text(4),     text(5), text(6)};
}

std::string ScheduleTimeText(std::int32_t time) {
  char digits[16];
  // Padding to four digits guarantees that both substr calls have text to cut: 30 becomes "0030"
  // and then "00:30", the form the half-hour interval is matched by.
  std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(time));
  const std::string text = digits;
  return text.substr(0, 2) + ":" + text.substr(2);
}

std::string DayText(std::int32_t days) {
  if (days == 0) return Sjis("毎日");
  std::string text;
  for (std::size_t i = 0; i < DayCharacters().size(); ++i) {
    // For example 21 = 1 + 4 + 16 gives "月水金". All seven bits (127) give the seven characters, not
    // "毎日", and higher bits are ignored.
    if (days & (1 << i)) text += Sjis(DayCharacters()[i]);
  }
  return text;
}

ScriptEntry EntryFromDeclarations(std::string name, bool enabled,
                                  const ScriptDeclarations& declared) {
  ScriptEntry entry;
  entry.name = std::move(name);
  entry.enabled = enabled;
  switch (declared.schedule_kind) {
    case 1:
      entry.start_condition = Sjis("一定間隔");
      entry.time = ScheduleTimeText(declared.schedule_time);
      break;
    case 2:
      entry.start_condition = Sjis("指定時間");
      entry.time = ScheduleTimeText(declared.schedule_time);
      break;
    // The time stays empty here, even when the script declared one.
    default:
      entry.start_condition = Sjis("通常");
      break;
  }
  entry.command = declared.menu_command;
  if (!declared.option.empty()) {
    // Copied, because the item list is a temporary that ends with this statement. A blank first
    // item puts the prompt text into the column instead.
    const std::string first = OptionItems(declared.option).front();
    entry.option = first.empty() ? Sjis("選択してください") : first;
  }
  entry.days = DayText(declared.schedule_days);
  entry.description = declared.memo;
  entry.category = declared.category.empty() ? Sjis("汎用") : declared.category;
  return entry;
}

}  // namespace tovi
