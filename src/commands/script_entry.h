#pragma once
// One row of the script registration list and the texts its columns hold. The list is kept by
// the settings store as a list control (caption = name, check mark = enabled, then the other
// columns in order), so that "ActionList.FRM" keeps its layout.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/list_control_data.h"

namespace tovi {

struct ScriptEntry {
  std::string name;             // "スクリプト名": the file is Script/<name>.KPX
  bool enabled = false;         // the row's check mark
  std::string start_condition;  // "起動条件": "通常", "一定間隔" or "指定時間"
  std::string time;             // "起動間隔": "" for "通常", else "HH:MM"
  std::string command;          // "メニュー": the menu command word; "" when none
  std::string option;           // "オプション"
  std::string days;             // "曜日": "毎日" or day characters in the order 月..日
  std::string description;      // "KPXの説明"
  std::string category;         // "分類"

  bool operator==(const ScriptEntry&) const = default;
};

// The columns after the caption, in list order.
enum class ScriptColumn {
  kName,
  kStartCondition,
  kTime,
  kCommand,
  kOption,
  kDays,
  kDescription,
  kCategory,
};
inline constexpr int kScriptColumnCount = 8;

// The column headings, Shift_JIS, in column order.
const std::vector<std::string>& ScriptColumnHeadings();
// The text a row shows in a column.
const std::string& ColumnText(const ScriptEntry& entry, ScriptColumn column);

ListRow ToListRow(const ScriptEntry& entry);
// Missing columns (a list file of an older layout) read as empty texts.
ScriptEntry FromListRow(const ListRow& row);

// What a registration run learned from a script's own calls.
struct ScriptDeclarations {
  std::int32_t schedule_kind = 0;  // DefaultInterval's K: 0 none, 1 interval, 2 clock
  std::int32_t schedule_time = 0;  // hours * 100 + minutes
  std::int32_t schedule_days = 0;  // bit 1 Monday .. bit 64 Sunday; 0 every day
  std::string menu_command;        // Register
  std::string option;              // SetKPXOption's list
  std::string title;               // Title
  std::string memo;                // Memo
  std::string category;            // Category; "" when none was declared
};

// "0730" → "07:30": four digits, zero-padded, with ":" after the second.
std::string ScheduleTimeText(std::int32_t time);
// "毎日" for 0, else the characters of the set bits in the order 月火水木金土日.
std::string DayText(std::int32_t days);
// The row a registration gives a script: name, the enabled mark and the declared columns.
// A schedule kind the list has no form for gives "通常" (the script then runs for mails only).
ScriptEntry EntryFromDeclarations(std::string name, bool enabled,
                                  const ScriptDeclarations& declared);

}  // namespace tovi
