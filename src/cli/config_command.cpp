// `tovi config list|get|set|describe`: the settings by key name, as the window's pages would show
// them.

#include <algorithm>

#include "cli/commands.h"
#include "cli/headless_runtime.h"
#include "settings/key_table.h"
#include "settings/setting_change.h"
#include "settings/setting_rules.h"
#include "text/code_page.h"
#include "text/lenient_number.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi::cli {
namespace {

constexpr const char* kUsage =
    "usage: tovi config list [--changed]|get KEY|set KEY VALUE|describe KEY";

// Decides which keys this command admits to. `list` skips the others, and RequireKey answers for
// them as for a name that does not exist, so get, set and describe cannot reach them either.
bool Listed(const KeyItem& item) {
  return item.storage == Storage::kStored || item.storage == Storage::kSessionOnly;
}

std::string BoolWord(bool value) { return value ? "true" : "false"; }

// Caption and texts parted by tabs: caption "A" with the texts "1" and "2" gives "A\t1\t2".
std::string RowText(const ListRow& row) {
  std::string line = row.caption;
  for (const auto& text : row.texts) line += "\t" + text;
  return line;
}

// The value as `get` prints it: one line, or one line per entry for lists.
std::vector<std::string> ValueLines(SettingsStore& settings, const KeyItem& item) {
  switch (item.type) {
    // The text of a password is never returned, only whether there is one, so neither `get` nor
    // `list` can show it on a terminal or in a pipe.
    case ValueType::kProtectedText:
      return {settings.GetText(item.key_name).empty() ? "(empty)" : "(set)"};
    case ValueType::kBool:
      return {BoolWord(settings.GetBool(item.key_name))};
    case ValueType::kLines:
      return settings.GetLines(item.key_name);
    // A list without rows gives no lines at all, and `get` then prints nothing.
    case ValueType::kListControl: {
      std::vector<std::string> lines;
      for (const auto& row : settings.GetList(item.key_name).rows) lines.push_back(RowText(row));
      return lines;
    }
    default:
      return {settings.GetText(item.key_name)};
  }
}

// Squeezes a value into the single line that `list` and `describe` have for it. The rows of a list
// control are only counted, as "3 rows"; other values are joined, so the entries "a" and "b"
// become "a, b".
std::string ListValue(SettingsStore& settings, const KeyItem& item) {
  std::vector<std::string> lines = ValueLines(settings, item);
  if (item.type == ValueType::kListControl) return std::to_string(lines.size()) + " rows";
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? ", " : "") + lines[i];
  return joined;
}

// Turns the KEY word into its table entry or ends the command with a usage error. The name goes
// through up to two conversions: to UTF-8 for the lookup when --sjis is given, and to Shift_JIS
// for the messages.
const KeyItem& RequireKey(const CommandLine& command_line, const std::string& key_words) {
  // Key names are matched in their UTF-8 source form.
  std::string key = command_line.sjis() ? SjisToUtf8(key_words) : key_words;
  const KeyItem* item = FindKey(key);
  // The null test must stay first, as Listed reads the entry. An unlisted key gets the same answer
  // as an unknown one.
  if (!item || !Listed(*item)) {
    std::vector<std::string_view> near = NearestKeyNames(key, 3);
    if (!near.empty()) {
      // The hint goes to stderr before the throw, so it is a line of its own ahead of the error
      // message. Nothing is printed when no name comes near.
      std::string hint = "did you mean:";
      for (std::string_view name : near) hint += " " + Utf8ToSjis(name);
      command_line.PrintError(hint);
    }
    throw UsageError(Sjis("[' ") + command_line.Internal(key_words) + Sjis(" '] is invalid."));
  }
  return *item;
}

int List(CommandLine& command_line, HeadlessRuntime& runtime) {
  if (command_line.words().size() != 2) throw UsageError(kUsage);
  // Reading passes false and does not look at the result; `set` goes through
  // OpenSettingsForChange, which passes true and stops when refused.
  runtime.tovi().OpenSettingsForTool(false);
  SettingsStore& settings = runtime.tovi().settings();
  const bool only_changed = command_line.flag("changed");
  // The reset is done on a second store, so `settings` keeps the values just loaded for the
  // comparison below. The copy must therefore be taken after the settings are opened.
  SettingsStore factory = settings;
  factory.ResetToFactorySettingsAsLoaded();
  for (const KeyItem& item : KeyTable()) {
    if (!Listed(item)) continue;
    // Compares the full lines that `get` would print, not the shortened text of `list`: two list
    // controls with 3 rows each still differ when one row does, though both would show as "3
    // rows".
    if (only_changed && ValueLines(settings, item) == ValueLines(factory, item)) continue;
    command_line.PrintLine(Sjis(item.key_name) + " = " + ListValue(settings, item));
  }
  return 0;
}

std::string TypeName(ValueType type) {
  switch (type) {
    case ValueType::kProtectedText:
      return "password (read from stdin, stored sealed)";
    case ValueType::kBool:
      return "true or false";
    case ValueType::kInt:
      return "whole number";
    case ValueType::kLines:
      return "lines (one entry a line)";
    case ValueType::kListControl:
      return "list of rows";
    default:
      return "text";
  }
}

int Describe(CommandLine& command_line, HeadlessRuntime& runtime) {
  if (command_line.words().size() != 3) throw UsageError("usage: tovi config describe KEY");
  const KeyItem& item = RequireKey(command_line, command_line.words()[2]);
  // May be null for a key without a rule, so the caption, meaning and unit lines appear only when
  // there is a rule and its text is not empty.
  const SettingRule* rule = FindSettingRule(item.key_name);
  runtime.tovi().OpenSettingsForTool(false);
  // The factory value is found by resetting a store of its own; nothing is saved, so describing a
  // key leaves the settings file as it was.
  SettingsStore factory = runtime.tovi().settings();
  factory.ResetToFactorySettings();
  command_line.PrintLine("key:      " + Sjis(item.key_name));
  if (rule && !rule->caption.empty()) command_line.PrintLine("caption:  " + Sjis(rule->caption));
  if (rule && !rule->meaning.empty()) command_line.PrintLine("meaning:  " + Sjis(rule->meaning));
  command_line.PrintLine("type:     " + TypeName(item.type));
  if (rule && !rule->unit.empty()) command_line.PrintLine("unit:     " + Sjis(rule->unit));
  command_line.PrintLine("allowed:  " + AllowedValuesText(item));
  command_line.PrintLine("factory:  " + ListValue(factory, item));
  return 0;
}

int Get(CommandLine& command_line, HeadlessRuntime& runtime) {
  if (command_line.words().size() != 3) throw UsageError("usage: tovi config get KEY");
  const KeyItem& item = RequireKey(command_line, command_line.words()[2]);
  runtime.tovi().OpenSettingsForTool(false);
  for (const auto& line : ValueLines(runtime.tovi().settings(), item)) {
    command_line.PrintLine(line);
  }
  return 0;
}

int Set(CommandLine& command_line, HeadlessRuntime& runtime) {
  const auto& words = command_line.words();
  // Only a lower bound at first: how many words are right depends on the type of the key, which
  // words[2] has to name. After that a password needs exactly 3 words and any other value exactly
  // 4, so a value with spaces must be quoted in the shell.
  if (words.size() < 3) throw UsageError("usage: tovi config set KEY VALUE");
  const KeyItem& item = RequireKey(command_line, words[2]);
  std::string value;
  if (item.type == ValueType::kProtectedText) {
    // A password never stands on the command line, where the shell history would keep it.
    if (words.size() != 3) throw UsageError("a password is read from stdin, not given as VALUE");
    // Read before the settings are opened for change, so the folder's lock is not held while
    // someone types.
    value = ReadSecretLine(command_line, "password: ");
  } else {
    if (words.size() != 4) throw UsageError("usage: tovi config set KEY VALUE");
    value = command_line.Internal(words[3]);
  }
  OpenSettingsForChange(runtime.tovi(), "changing settings");
  // A returned text is the refusal. It is thrown ahead of SaveChangedSettings, so a refused value
  // never gets to the file.
  if (auto refusal = ChangeSetting(runtime.tovi().settings(), item, value)) {
    throw WorkError(*refusal);
  }
  SaveChangedSettings(runtime.tovi());
  return 0;
}

constexpr OptionInfo kConfigOptions[] = {
    {.name = "changed", .help = "list: only the settings that differ from the factory settings"},
};

}  // namespace

OptionTable ConfigOptions() { return kConfigOptions; }

int RunConfigCommand(CommandLine& command_line) {
  // Must come before the words are looked at: it leaves only the positional ones, so in `config
  // --changed list` words[1] is "list".
  command_line.Parse(ConfigOptions());
  const auto& words = command_line.words();
  if (words.size() < 2) throw UsageError(kUsage);
  // Built only once an action word is present, so a bare `config` ends with the usage text without
  // setting up a program folder.
  HeadlessRuntime runtime(command_line);
  runtime.Create();
  if (words[1] == "list") return List(command_line, runtime);
  if (words[1] == "get") return Get(command_line, runtime);
  if (words[1] == "set") return Set(command_line, runtime);
  if (words[1] == "describe") return Describe(command_line, runtime);
  throw UsageError(kUsage);
}

}  // namespace tovi::cli
