/*
 * Joins the stored filter settings to the text filter. A text first meets the item's one-shot
 * skip; otherwise the options are read afresh from the settings, adjusted by the item's switches
 * and handed to BuiltInFilter, so no options are held between calls. The editing functions write
 * their results back to the settings, where the next filtered text picks them up.
 */
#include "settings/filter_settings.h"

#include "text/sjis_literal.h"

namespace tovi {
namespace {

constexpr SettingKey kRepeatedList = "繰り返し文字列の削除リスト";
constexpr SettingKey kFullStopDeletion = "句読点の「。」は削除する";
constexpr SettingKey kPunctuationConversion = "句読点変換";

// Both flags are written together, because the choice decides the pair and a lone write could
// leave them contradicting each other.
void StorePunctuation(SettingsStore& settings, PunctuationChoice choice) {
  settings.SetBool(kFullStopDeletion, choice.delete_full_stops);
  settings.SetBool(kPunctuationConversion, choice.convert_punctuation);
}

}  // namespace

BuiltInFilterOptions ReadBuiltInFilterOptions(const SettingsStore& settings) {
  BuiltInFilterOptions options;
  options.delete_quoted_lines = settings.GetBool("返信行を削除");
  options.delete_tabs = settings.GetBool("TABを削除");
  options.delete_repeats = settings.GetBool("繰り返し文字列を削除する");
  options.merge_repeats = settings.GetBool("繰り返し文字をまとめる");
  options.repeated_strings = settings.GetLines(kRepeatedList);
  options.delete_box_drawing = settings.GetBool("罫線を削除");
  options.delete_special = settings.GetBool("特殊文字削除");
  options.delete_urls = settings.GetBool("URLを削除");
  options.delete_spaces = settings.GetBool("スペースを削除");
  options.delete_full_stops = settings.GetBool(kFullStopDeletion);
  options.convert_punctuation = settings.GetBool(kPunctuationConversion);
  options.half_width = settings.GetBool("汎用全角半角変換");
  // The optimisation counts only while the J-PHONE switch is on too; with either one off, this is
  // false.
  options.keep_short_full_width =
      settings.GetBool("J-PHONE用に最適化") && settings.GetBool("全角→半角変換を最適化");
  options.convert_line_breaks = settings.GetBool("改行コードを削除する");
  options.line_break_choice = settings.GetText("改行文字");
  return options;
}

std::string RunBuiltInFilter(std::string_view text, const SettingsStore& settings,
                             ItemSwitches& switches) {
  // A skip that a script or command asked for belongs to this one text only.
  if (!switches.mail_filter_flag) {
    // Re-arms the filter: with the flag false, this text passes unchanged and the next one is
    // filtered again.
    switches.mail_filter_flag = true;
    return std::string(text);
  }
  BuiltInFilterOptions options = ReadBuiltInFilterOptions(settings);
  // Comes from the item's switches, not the settings, so it is set after the read.
  options.keep_half_width_spaces = switches.IsFilterDisabled(kMfDeleteSpace);
  return BuiltInFilter(text, options);
}

void AddRepeatedStringEntry(SettingsStore& settings, MonitorLog& monitor, std::string& field) {
  std::vector<std::string> list = settings.GetLines(kRepeatedList);
  switch (AddRepeatedString(list, field)) {
    case AddRepeatedResult::kAdded:
      // Only this outcome stores the list; the refusals leave the stored one as it was.
      settings.SetLines(kRepeatedList, std::move(list));
      break;
    case AddRepeatedResult::kDuplicate:
      monitor.AddText(Sjis("同じ文字がすでに登録されています"), true);
      break;
    case AddRepeatedResult::kEmpty:
      monitor.AddText(Sjis("追加する文字が入力されていません"), true);
      break;
  }
}

void RemoveRepeatedStringEntry(SettingsStore& settings, int selected) {
  std::vector<std::string> list = settings.GetLines(kRepeatedList);
  // The list is stored back whatever the selection was; handling -1 is left to
  // RemoveRepeatedString.
  RemoveRepeatedString(list, selected);
  settings.SetLines(kRepeatedList, std::move(list));
}

void SetFullStopDeletionSetting(SettingsStore& settings, bool on) {
  StorePunctuation(settings, SetFullStopDeletion(on));
}

void SetPunctuationConversionSetting(SettingsStore& settings, bool on) {
  StorePunctuation(settings, SetPunctuationConversion(on));
}

void SetLineBreakConversionSetting(SettingsStore& settings, bool on) {
  settings.SetBool("改行コードを削除する", on);
  settings.SetBool("改行文字用Visible", on);
}

bool LineBreakChoiceShown(const SettingsStore& settings) {
  return settings.GetBool("改行コードを削除する");
}

bool JPhoneGroupShown(const SettingsStore& settings) {
  return settings.GetBool("J-PHONE用の設定を表示する") ||
         settings.GetText("携帯電話の会社") == Sjis("J-PHONE");
}

}  // namespace tovi
