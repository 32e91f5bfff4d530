#pragma once
// The built-in filter as the relay runs it: its options read from the "内蔵フィルター" settings
// at the moment of use, and the page's list editing and exclusive options, with their messages.

#include <string>
#include <string_view>

#include "model/item_switches.h"
#include "settings/monitor_log.h"
#include "settings/settings_store.h"
#include "text/builtin_filter.h"

namespace tovi {

BuiltInFilterOptions ReadBuiltInFilterOptions(const SettingsStore& settings);

// BuiltInFilter with the current settings under the item's switches: a pending one-shot skip
// passes the text unchanged (and is used up); mf_DeleteSpace switched off keeps half-width
// spaces.
std::string RunBuiltInFilter(std::string_view text, const SettingsStore& settings,
                             ItemSwitches& switches);

// "追加" of the repeated-string list: adds `field` or writes the refusal with an alert box;
// the field is emptied as the page empties it.
void AddRepeatedStringEntry(SettingsStore& settings, MonitorLog& monitor, std::string& field);
// "削除": removes the selected entry (-1: nothing selected).
void RemoveRepeatedStringEntry(SettingsStore& settings, int selected);

// Switching 句読点の「。」は削除する or 句読点変換 sets the other one to the opposite.
void SetFullStopDeletionSetting(SettingsStore& settings, bool on);
void SetPunctuationConversionSetting(SettingsStore& settings, bool on);

// Switching 改行コードを削除する shows or hides the line-break choice (改行文字用Visible).
void SetLineBreakConversionSetting(SettingsStore& settings, bool on);
// Whether the page shows the line-break choice: while the conversion is on. The stored
// visibility follows the switch, but a file written without it (the factory file) has the
// conversion on and the flag missing.
bool LineBreakChoiceShown(const SettingsStore& settings);
// Whether the page shows the J-PHONE options: when the stored flag says so, or the carrier is
// J-PHONE (the factory file names the carrier and lacks the flag).
bool JPhoneGroupShown(const SettingsStore& settings);

}  // namespace tovi
