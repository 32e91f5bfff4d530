/*
 * Keeps one live value for each row of the key table, converts between types as callers read and
 * write, and moves the values to and from the settings file and the "Form" files. Values sit in
 * table order, and each keeps the variant type its row asks for, which saving relies on. A load
 * starts from the defaults, overlays what the settings file holds, replaces bad values, then reads
 * the "Form" files and applies the special cases. A save lays the live values over the settings
 * file as it is on disk, then writes the "Form" files. Passwords are plain text in memory and are
 * sealed only on their way to the file.
 */
#include "settings/settings_store.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/files.h"
#include "settings/ini_document.h"
#include "text/base64.h"
#include "text/code_page.h"
#include "text/lenient_number.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

constexpr ListFileLayout kRegistrationLayout{.check_state_lines = true};
constexpr ListFileLayout kDeletionRulesLayout{.accept_without_marker = true};
// The settings file keeps a list control in the same line form, check states always written.
constexpr ListFileLayout kEmbeddedListLayout{.check_state_lines = true};

// Indexed by EditorFile, in step with editor_texts_, so the order must follow the enum: kScript is
// 2 and so lives in "Memo7.FRM". Reordering either one would swap the editors' contents.
constexpr const char* kEditorFiles[] = {"Memo1.FRM", "Memo2.FRM", "Memo7.FRM"};
constexpr const char* kRegistrationFile = "ActionList.FRM";
constexpr const char* kDeletionRulesFile = "DelList.FRM";
constexpr std::size_t kComputerNameLimit = 15;

std::string BoolText(bool value) { return value ? "1" : "0"; }

// Any number but zero is true, so "2" reads as true. Text that is not a number falls back to 0 and
// reads as false, even a word such as "TRUE", which DefaultTextIsTrue accepts.
bool StoredBool(std::string_view stored) { return ParseIntOr(stored, 0) != 0; }

std::string Suffixed(std::string_view ident, std::string_view suffix) {
  return std::string(ident) + std::string(suffix);
}

std::string ComputerName() {
  char name[256] = {};
  // The buffer starts zeroed and its last byte is withheld from the call, so the name ends in a
  // zero even if gethostname cuts it short. A failure gives an empty name.
  if (gethostname(name, sizeof name - 1) != 0) return "";
  // The limit applies to the Shift_JIS form, so the conversion has to come before the cut.
  return SjisSafeCut(Utf8ToSjis(name), kComputerNameLimit);
}

}  // namespace

// Matches whole words, not numbers: "2" is false here, though StoredBool would take it as true.
// Used for the key table's defaults, not for values read from the settings file.
bool DefaultTextIsTrue(std::string_view default_text) {
  return SjisEqualsNoCase(default_text, "1") || SjisEqualsNoCase(default_text, "TRUE") ||
         SjisEqualsNoCase(default_text, "YES");
}

// Entries are converted to Shift_JIS like other values of the store. The list must not contain
// "00", which ApplyLoadSpecialCases takes out again at each load.
std::vector<std::string> FactoryRepeatedStrings() {
  std::vector<std::string> lines;
  for (const char* entry : {"--", "##", "((", "))", "**", "//", "^^", "||", "~~", "++", "==",
                            "■■", "■■", "■□", "□□", "◆◆", "◇◆", "◇◇", "……", "☆☆", "★★"}) {
    lines.push_back(Sjis(entry));
  }
  return lines;
}

SettingsStore::SettingsStore(Ui& ui, SecretStore& secrets, MonitorLog& monitor)
    : ui_(ui), secrets_(secrets), monitor_(monitor) {
  // Fills values_ with one entry for each row; before this, ValueOf would index an empty vector.
  ResetToDefaults();
}

void SettingsStore::ResetToDefaults() {
  values_.clear();
  values_.reserve(KeyTable().size());
  // Pushed in table order, because ValueOf finds a value by its row's position.
  for (const KeyItem& item : KeyTable()) values_.push_back(DefaultValue(item));
  editor_texts_ = {};
  registration_list_ = {};
  deletion_rules_ = {};
  registration_list_needs_rebuild_ = false;
}

// The variant type chosen here must agree with the row's type, since WriteItem fetches it with
// std::get, which throws on a mismatch.
SettingsStore::Value SettingsStore::DefaultValue(const KeyItem& item) const {
  const std::string& text = Sjis(item.default_text);
  switch (item.type) {
    case ValueType::kText:
    case ValueType::kProtectedText:
      return text;
    case ValueType::kBool:
      return DefaultTextIsTrue(item.default_text);
    case ValueType::kInt:
      return ParseIntOr(text, 0);
    // Line lists and list controls start empty whatever default text their row carries.
    case ValueType::kLines:
      return std::vector<std::string>{};
    case ValueType::kListControl:
      return ListControlData{};
  }
  return text;
}

// The error is shown here, so callers only test for nullptr and then return an empty, zero or
// false value, or skip the write.
const KeyItem* SettingsStore::Lookup(SettingKey key) const {
  const KeyItem* item = key.item();
  if (!item) ui_.ShowError(Sjis("[' ") + Utf8ToSjis(key.name()) + Sjis(" '] is invalid."));
  return item;
}

// The index is the distance from the table's first row, so the fourth row gives values_[3]. The
// item must therefore be the table's own element; a copy of a row would give a meaningless index.
SettingsStore::Value& SettingsStore::ValueOf(const KeyItem& item) {
  return values_[static_cast<std::size_t>(&item - KeyTable().data())];
}

const SettingsStore::Value& SettingsStore::ValueOf(const KeyItem& item) const {
  return values_[static_cast<std::size_t>(&item - KeyTable().data())];
}

// --- typed access -------------------------------------------------------------------------

std::string SettingsStore::GetText(SettingKey key) const {
  const KeyItem* item = Lookup(key);
  if (!item) return "";
  const Value& value = ValueOf(*item);
  if (auto* text = std::get_if<std::string>(&value)) return *text;
  if (auto* flag = std::get_if<bool>(&value)) return BoolText(*flag);
  if (auto* number = std::get_if<int>(&value)) return std::to_string(*number);
  if (auto* lines = std::get_if<std::vector<std::string>>(&value)) return JoinLines(*lines);
  // Only a list control gets this far, as it has no text form here; GetList reads it.
  return "";
}

bool SettingsStore::GetBool(SettingKey key) const {
  const KeyItem* item = Lookup(key);
  if (!item) return false;
  const Value& value = ValueOf(*item);
  if (auto* flag = std::get_if<bool>(&value)) return *flag;
  if (auto* number = std::get_if<int>(&value)) return *number != 0;
  // Text follows the same rule as a stored bool: "1" is true, "yes" is false.
  if (auto* text = std::get_if<std::string>(&value)) return StoredBool(*text);
  // Line lists and list controls have no bool reading and count as false.
  return false;
}

int SettingsStore::GetInt(SettingKey key) const {
  const KeyItem* item = Lookup(key);
  if (!item) return 0;
  const Value& value = ValueOf(*item);
  if (auto* number = std::get_if<int>(&value)) return *number;
  if (auto* flag = std::get_if<bool>(&value)) return *flag ? 1 : 0;
  if (auto* text = std::get_if<std::string>(&value)) return ParseIntOr(*text, 0);
  return 0;
}

std::vector<std::string> SettingsStore::GetLines(SettingKey key) const {
  const KeyItem* item = Lookup(key);
  if (!item) return {};
  const Value& value = ValueOf(*item);
  if (auto* lines = std::get_if<std::vector<std::string>>(&value)) return *lines;
  if (auto* text = std::get_if<std::string>(&value)) return SplitLines(*text);
  // A bool, an int or a list control gives no lines, though GetText would give text for the first
  // two.
  return {};
}

ListControlData SettingsStore::GetList(SettingKey key) const {
  const KeyItem* item = Lookup(key);
  if (!item) return {};
  if (auto* list = std::get_if<ListControlData>(&ValueOf(*item))) return *list;
  return {};
}

// Converts the text to the row's type, so the variant never changes type through this call. The
// other setters fall back on it when the row is not of their own type.
void SettingsStore::SetText(SettingKey key, std::string_view value) {
  const KeyItem* item = Lookup(key);
  if (!item) return;
  switch (item->type) {
    case ValueType::kBool:
      ValueOf(*item) = StoredBool(value);
      break;
    case ValueType::kInt:
      ValueOf(*item) = ParseIntOr(value, 0);
      break;
    case ValueType::kLines:
      ValueOf(*item) = SplitLines(value);
      break;
    // A list control cannot be set from text; the call leaves it unchanged without a message.
    case ValueType::kListControl:
      break;
    // Covers kText and kProtectedText. A password is held as given, and StoredPassword seals it at
    // save time.
    default:
      ValueOf(*item) = std::string(value);
  }
}

void SettingsStore::SetBool(SettingKey key, bool value) {
  const KeyItem* item = Lookup(key);
  if (!item) return;
  if (item->type == ValueType::kBool) {
    ValueOf(*item) = value;
  } else if (item->type == ValueType::kInt) {
    ValueOf(*item) = value ? 1 : 0;
  } else {
    // A text row receives "1" or "0"; a list control ignores the call, as SetText does.
    SetText(key, BoolText(value));
  }
}

void SettingsStore::SetInt(SettingKey key, int value) {
  const KeyItem* item = Lookup(key);
  if (!item) return;
  if (item->type == ValueType::kInt) {
    ValueOf(*item) = value;
  } else {
    // For a bool row the number passes through its text: 5 becomes "5", which StoredBool reads as
    // true.
    SetText(key, std::to_string(value));
  }
}

void SettingsStore::SetLines(SettingKey key, std::vector<std::string> lines) {
  const KeyItem* item = Lookup(key);
  if (!item) return;
  if (item->type == ValueType::kLines) {
    ValueOf(*item) = std::move(lines);
  } else {
    SetText(key, JoinLines(lines));
  }
}

void SettingsStore::SetList(SettingKey key, ListControlData list) {
  const KeyItem* item = Lookup(key);
  // A row of another type is left alone without a message; only an unknown key is reported, by
  // Lookup.
  if (item && item->type == ValueType::kListControl) ValueOf(*item) = std::move(list);
}

const std::string& SettingsStore::editor_text(EditorFile file) const {
  return editor_texts_[static_cast<std::size_t>(file)];
}

void SettingsStore::set_editor_text(EditorFile file, std::string text) {
  editor_texts_[static_cast<std::size_t>(file)] = std::move(text);
}

// --- load -----------------------------------------------------------------------------------

std::string SettingsStore::ReadPassword(const KeyItem& item, const std::string& stored) {
  // An empty entry means no password, so the secret store is not consulted and no warning appears.
  if (stored.empty()) return "";
  try {
    // Must be tested before the older forms: a sealed value taken for one of them would be decoded
    // as Base64 or returned as it stands. When a seal does not open, the password becomes empty
    // and the user is told to set it again.
    if (secrets_.IsProtected(stored)) {
      if (auto plain = secrets_.Unprotect(stored)) return *plain;
      monitor_.AddText(
          Sjis(item.key_name) + Sjis("を復元できませんでした（別のユーザーまたは別のコンピュータで"
                                     "保存されています）。設定し直してください"),
          false, NaviColour::kErr);
      return "";
    }
  } catch (const std::exception&) {
    monitor_.AddText(Sjis(item.key_name) + Sjis("を復元できませんでした（鍵ファイルを読めません）"),
                     false, NaviColour::kErr);
    return "";
  }
  // The older forms: Base64 for the two mail passwords, plain text for the others.
  bool base64_form = item.key_name == "POPパスワード" || item.key_name == "SendBeforeReadPass";
  return base64_form ? Base64Decode(stored) : stored;
}

// A value still in an older form fails the IsProtected test and is therefore sealed at the first
// save after it was read.
std::string SettingsStore::StoredPassword(const std::string& plain,
                                          const std::optional<std::string>& stored) {
  if (plain.empty()) return "";
  // Unprotect gives an optional, and an empty one never equals `plain`, so a seal that no longer
  // opens is replaced with a new one.
  if (stored && secrets_.IsProtected(*stored) && secrets_.Unprotect(*stored) == plain) {
    return *stored;
  }
  return secrets_.Protect(plain);
}

// For single values, an entry missing from the file leaves the default in place, which is why
// LoadSettings resets first. Line lists and list controls are assigned in any case and become
// empty when their count is missing.
void SettingsStore::ReadItem(const KeyItem& item, const IniDocument& ini) {
  const std::string section = Sjis(item.section);
  const std::string ident = Sjis(item.ident);
  switch (item.type) {
    case ValueType::kText:
      if (auto stored = ini.Get(section, ident)) ValueOf(item) = *stored;
      return;
    case ValueType::kProtectedText:
      if (auto stored = ini.Get(section, ident)) ValueOf(item) = ReadPassword(item, *stored);
      return;
    case ValueType::kBool:
      if (auto stored = ini.Get(section, ident)) ValueOf(item) = StoredBool(*stored);
      return;
    case ValueType::kInt:
      if (auto stored = ini.Get(section, ident)) ValueOf(item) = ParseIntOr(*stored, 0);
      return;
    case ValueType::kLines: {
      auto count_text = ini.Get(section, Suffixed(ident, "_ItemCount"));
      // A missing count means no items, while a count that does not parse leaves `count` empty and
      // the loop unbounded.
      std::optional<int> count = count_text ? ParseInt(*count_text) : 0;
      std::vector<std::string> lines;
      // A count that does not parse: keep every item that is there rather than none.
      for (int i = 0; !count || i < *count; ++i) {
        auto entry = ini.Get(section, Suffixed(ident, "_Item" + std::to_string(i)));
        // Ends the loop when there is no usable count, and also when the count is too high: with a
        // count of 5 but only _Item0 and _Item1 present, two lines are read.
        if (!entry) break;
        lines.push_back(*entry);
      }
      ValueOf(item) = std::move(lines);
      return;
    }
    case ValueType::kListControl: {
      // Follows the same rules as the line lists: a missing count reads as "0", and an unreadable
      // one takes entries up to the first gap.
      auto count = ParseInt(ini.Get(section, Suffixed(ident, "_c")).value_or("0"));
      std::vector<std::string> lines;
      for (int i = 0; !count || i < *count; ++i) {
        auto entry = ini.Get(section, Suffixed(ident, "_d" + std::to_string(i)));
        if (!entry) break;
        lines.push_back(*entry);
      }
      ValueOf(item) = DecodeListFile(lines, kEmbeddedListLayout).data;
      return;
    }
  }
}

void SettingsStore::LoadFormFiles(const ProgramFolder& folder) {
  for (std::size_t i = 0; i < editor_texts_.size(); ++i) {
    // A file that cannot be read leaves the editor's text as it was, which during a load is empty.
    if (auto text = ReadWholeFile(folder.form_dir() / kEditorFiles[i])) editor_texts_[i] = *text;
  }
  // Stays false when "ActionList.FRM" cannot be read; only a file that was read and lacks its
  // marker asks for a rebuild.
  registration_list_needs_rebuild_ = false;
  if (auto content = ReadWholeFile(folder.form_dir() / kRegistrationFile)) {
    DecodedListFile decoded = DecodeListFile(SplitLines(*content), kRegistrationLayout);
    registration_list_ = decoded.data;
    registration_list_needs_rebuild_ = !decoded.had_marker;
  }
  if (auto content = ReadWholeFile(folder.form_dir() / kDeletionRulesFile)) {
    deletion_rules_ = DecodeListFile(SplitLines(*content), kDeletionRulesLayout).data;
  }
}

// Runs once the values are in place, and changes only the live settings; the file sees the changes
// at the next save.
void SettingsStore::ApplyLoadSpecialCases() {
  auto repeated = GetLines("繰り返し文字列の削除リスト");
  // Compares whole entries, so "000" is not matched.
  auto zero = std::find(repeated.begin(), repeated.end(), "00");
  if (zero != repeated.end()) {
    repeated.erase(zero);
    // GetLines returned a copy, so the shortened list has to be set back.
    SetLines("繰り返し文字列の削除リスト", repeated);
    monitor_.AddText(
        Sjis("メールフィルターの設定で、繰り返し文字の削除の登録で\r\n00が入っていたので削除しまし"
             "た。"
             "\r\nこの文字を削除してしまうと金額等で不具合がおきます\r\n　（例）　\\10,000 →　"
             "\\10,0 になってしまいます"),
        true, NaviColour::kErr);
  }
  if (GetText("制御用パスワード").empty()) {
    monitor_.AddText(Sjis("制御用パスワードが設定されていません。パスワードを設定するまで、"
                          "携帯電話からの停止コマンドは受け付けません"),
                     false, NaviColour::kErr);
  }
  if (FillInAuthorName()) {
    monitor_.AddText(
        Sjis("スクリプト工房→スクリプトのKPX作者名が未記入なのでコンピュータ名を記入しました"));
  }
}

// If the computer's name cannot be had, the setting stays empty and the next load tries again.
bool SettingsStore::FillInAuthorName() {
  if (!GetText("KPX作者名").empty()) return false;
  SetText("KPX作者名", ComputerName());
  return true;
}

void SettingsStore::ResetToFactorySettingsAsLoaded() {
  ResetToFactorySettings();
  // Called directly rather than through ApplyLoadSpecialCases, so a mere comparison adds nothing
  // to the monitor. The "00" case can be left out because the factory list has no such entry.
  FillInAuthorName();
}

bool SettingsStore::LoadSettings(const ProgramFolder& folder) {
  ResetToDefaults();
  const std::optional<std::string> content = ReadWholeFile(folder.settings_file());
  // A missing file is treated as an empty one, so the rows keep their defaults.
  IniDocument ini(content.value_or(""));
  // The copy has to be made now, because the next save rewrites the settings file. A missing file
  // needs none.
  if (content && !HoldsSettings(ini, *content)) KeepUnreadableCopy(folder);
  for (const KeyItem& item : KeyTable()) {
    if (item.storage == Storage::kStored) ReadItem(item, ini);
  }
  // Comes after the reading and is given the document as well, because by now the stored text has
  // been converted: a non-number in an int row, for example, has become 0.
  ReplaceBadLoadedValues(ini);
  // On failure the settings read so far stay in force, but the "Form" files are not read and the
  // special cases are not applied.
  if (!EnsureFolder(folder.form_dir())) return false;
  LoadFormFiles(folder);
  ApplyLoadSpecialCases();
  return true;
}

bool SettingsStore::HoldsSettings(const IniDocument& ini, std::string_view content) const {
  // A file of nothing but line breaks and blanks has nothing worth keeping, so it counts as fine
  // and no copy is made.
  if (TrimBlanks(SjisReplaceAll(content, "\r\n", "")).empty()) return true;
  for (const KeyItem& item : KeyTable()) {
    if (item.storage == Storage::kStored && ini.Get(Sjis(item.section), Sjis(item.ident))) {
      return true;
    }
  }
  return false;
}

void SettingsStore::KeepUnreadableCopy(const ProgramFolder& folder) {
  std::filesystem::path copy = folder.settings_file();
  // Appends to the file name itself; the path's / operator would make ".bad" an entry below it.
  copy += ".bad";
  std::error_code error;
  // An older copy is overwritten, as otherwise its mere presence would make the call fail. With
  // the error code passed in, a failure is reported below instead of thrown, and the load goes on.
  std::filesystem::copy_file(folder.settings_file(), copy,
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error) {
    monitor_.AddText(
        Sjis("設定ファイルを設定として読めません。控えも作れませんでした: ") + copy.string(), false,
        NaviColour::kErr);
    return;
  }
  monitor_.AddText(Sjis("設定ファイルを設定として読めないため、") + copy.string() +
                       Sjis("に控えを残し、初期設定で動作します"),
                   false, NaviColour::kErr);
}

// --- save -----------------------------------------------------------------------------------

void SettingsStore::WriteItem(const KeyItem& item, IniDocument& ini) {
  const std::string section = Sjis(item.section);
  const std::string ident = Sjis(item.ident);
  const Value& value = ValueOf(item);
  // Writes a list as a count and numbered entries, the form ReadItem expects, then clears entries
  // left from a longer list.
  auto write_numbered = [&](std::string_view count_suffix, std::string_view item_suffix,
                            const std::vector<std::string>& lines) {
    const std::string count_name = Suffixed(ident, count_suffix);
    if (lines.empty()) {
      // An empty list has no count entry at all, which ReadItem takes as zero.
      ini.Remove(section, count_name);
    } else {
      ini.Set(section, count_name, std::to_string(lines.size()));
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ini.Set(section, Suffixed(ident, std::string(item_suffix) + std::to_string(i)), lines[i]);
    }
    // The document began as the file on disk, so old entries are still in it. When five lines
    // shrink to three, _Item3 and _Item4 are removed and the loop ends at the missing _Item5. Left
    // behind, they would come back if the count ever became unreadable.
    for (std::size_t i = lines.size();; ++i) {
      std::string name = Suffixed(ident, std::string(item_suffix) + std::to_string(i));
      if (!ini.Get(section, name)) break;
      ini.Remove(section, name);
    }
  };
  switch (item.type) {
    case ValueType::kText:
      ini.Set(section, ident, std::get<std::string>(value));
      return;
    case ValueType::kProtectedText: {
      const std::string& plain = std::get<std::string>(value);
      // The entry now in the document is passed along so that an unchanged password can keep its
      // seal.
      ini.Set(section, ident, StoredPassword(plain, ini.Get(section, ident)));
      return;
    }
    case ValueType::kBool:
      ini.Set(section, ident, BoolText(std::get<bool>(value)));
      return;
    case ValueType::kInt:
      ini.Set(section, ident, std::to_string(std::get<int>(value)));
      return;
    case ValueType::kLines:
      write_numbered("_ItemCount", "_Item", std::get<std::vector<std::string>>(value));
      return;
    case ValueType::kListControl: {
      const auto& list = std::get<ListControlData>(value);
      std::vector<std::string> lines;
      // A list with neither rows nor column widths is written as no lines, so its count is removed
      // too. Widths alone are enough to have it encoded.
      if (!list.rows.empty() || !list.column_widths.empty()) {
        lines = EncodeListFile(list, kEmbeddedListLayout);
      }
      write_numbered("_c", "_d", lines);
      return;
    }
  }
}

bool SettingsStore::SaveFormFiles(const ProgramFolder& folder) {
  if (!EnsureFolder(folder.form_dir())) return false;
  bool ok = true;
  for (std::size_t i = 0; i < editor_texts_.size(); ++i) {
    // The write stands to the left of && so that it runs even after an earlier one failed; the
    // other way round, one failure would skip the remaining files.
    ok = UpdateWholeFile(folder.form_dir() / kEditorFiles[i], editor_texts_[i]) && ok;
  }
  ok = UpdateWholeFile(folder.form_dir() / kRegistrationFile,
                       JoinLines(EncodeListFile(registration_list_, kRegistrationLayout))) &&
       ok;
  ok = UpdateWholeFile(folder.form_dir() / kDeletionRulesFile,
                       JoinLines(EncodeListFile(deletion_rules_, kDeletionRulesLayout))) &&
       ok;
  return ok;
}

bool SettingsStore::SaveSettings(const ProgramFolder& folder) {
  // Start from the file as it stands now, so lines written by others since the load survive.
  IniDocument ini(ReadWholeFile(folder.settings_file()).value_or(""));
  // Nothing reaches the disk inside this block: the rows change only the document in memory. An
  // exception, such as one from sealing a password, therefore leaves both the settings file and
  // the "Form" files as they were.
  try {
    for (const KeyItem& item : KeyTable()) {
      if (item.storage == Storage::kStored) WriteItem(item, ini);
      // Such a row is blanked in the file at each save, and LoadSettings does not read it back.
      if (item.storage == Storage::kWrittenEmpty) ini.Set(Sjis(item.section), Sjis(item.ident), "");
    }
  } catch (const std::exception& error) {
    // Without the key no password can be written protected; writing nothing keeps the old file.
    monitor_.AddText(Sjis("設定を保存できませんでした: ") + Utf8ToSjis(error.what()), false,
                     NaviColour::kErr);
    return false;
  }
  bool ok = UpdateWholeFile(folder.settings_file(), ini.Serialize());
  // SaveFormFiles comes first in the expression so that the lists and editor texts are still saved
  // when the settings file could not be written.
  return SaveFormFiles(folder) && ok;
}

}  // namespace tovi
