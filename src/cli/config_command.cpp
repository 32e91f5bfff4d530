// `tovi config list|get|set`: the settings by key name, as the window's pages would show them.

#include <algorithm>

#include "cli/commands.h"
#include "cli/headless_runtime.h"
#include "settings/key_table.h"
#include "text/code_page.h"
#include "text/lenient_number.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi::cli {
namespace {

bool Listed(const KeyItem& item) {
  return item.storage == Storage::kStored || item.storage == Storage::kSessionOnly;
}

std::string BoolWord(bool value) { return value ? "true" : "false"; }

std::optional<bool> ParseBoolWord(std::string_view text) {
  for (const char* yes : {"true", "1", "yes", "on"}) {
    if (SjisEqualsNoCase(text, yes)) return true;
  }
  for (const char* no : {"false", "0", "no", "off"}) {
    if (SjisEqualsNoCase(text, no)) return false;
  }
  return std::nullopt;
}

std::vector<std::string> SplitOnTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = SjisFind(line, "\t", start)) != std::string::npos; start = tab + 1) {
    fields.push_back(line.substr(start, tab - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

std::string RowText(const ListRow& row) {
  std::string line = row.caption;
  for (const auto& text : row.texts) line += "\t" + text;
  return line;
}

// The value as `get` prints it: one line, or one line per entry for lists.
std::vector<std::string> ValueLines(SettingsStore& settings, const KeyItem& item) {
  switch (item.type) {
    case ValueType::kProtectedText:
      return {settings.GetText(item.key_name).empty() ? "(empty)" : "(set)"};
    case ValueType::kBool:
      return {BoolWord(settings.GetBool(item.key_name))};
    case ValueType::kLines:
      return settings.GetLines(item.key_name);
    case ValueType::kListControl: {
      std::vector<std::string> lines;
      for (const auto& row : settings.GetList(item.key_name).rows) lines.push_back(RowText(row));
      return lines;
    }
    default:
      return {settings.GetText(item.key_name)};
  }
}

std::string ListValue(SettingsStore& settings, const KeyItem& item) {
  std::vector<std::string> lines = ValueLines(settings, item);
  if (item.type == ValueType::kListControl) return std::to_string(lines.size()) + " rows";
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? ", " : "") + lines[i];
  return joined;
}

const KeyItem& RequireKey(const CommandLine& command_line, const std::string& key_words) {
  // Key names are matched in their UTF-8 source form.
  std::string key = command_line.sjis() ? SjisToUtf8(key_words) : key_words;
  const KeyItem* item = FindKey(key);
  if (!item || !Listed(*item)) {
    throw UsageError(Sjis("[' ") + command_line.Internal(key_words) + Sjis(" '] is invalid."));
  }
  return *item;
}

void SetValue(SettingsStore& settings, const KeyItem& item, const std::string& value) {
  switch (item.type) {
    case ValueType::kBool: {
      auto flag = ParseBoolWord(value);
      if (!flag) throw UsageError("expected true or false");
      settings.SetBool(item.key_name, *flag);
      return;
    }
    case ValueType::kInt: {
      auto number = ParseInt(value);
      if (!number) throw UsageError("expected an integer");
      settings.SetInt(item.key_name, *number);
      return;
    }
    case ValueType::kLines:
      settings.SetLines(item.key_name, SplitLines(value));
      return;
    case ValueType::kListControl: {
      ListControlData list = settings.GetList(item.key_name);
      list.rows.clear();
      for (const std::string& line : SplitLines(value)) {
        std::vector<std::string> fields = SplitOnTabs(line);
        ListRow row;
        row.caption = fields[0];
        row.texts.assign(fields.begin() + 1, fields.end());
        list.rows.push_back(std::move(row));
      }
      settings.SetList(item.key_name, std::move(list));
      return;
    }
    default:
      settings.SetText(item.key_name, value);
  }
}

int List(CommandLine& command_line, HeadlessRuntime& runtime) {
  runtime.tovi().OpenSettingsForTool(false);
  SettingsStore& settings = runtime.tovi().settings();
  for (const KeyItem& item : KeyTable()) {
    if (!Listed(item)) continue;
    command_line.PrintLine(Sjis(item.key_name) + " = " + ListValue(settings, item));
  }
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
  if (words.size() < 3) throw UsageError("usage: tovi config set KEY VALUE");
  const KeyItem& item = RequireKey(command_line, words[2]);
  std::string value;
  if (item.type == ValueType::kProtectedText) {
    // A password never stands on the command line, where the shell history would keep it.
    if (words.size() != 3) throw UsageError("a password is read from stdin, not given as VALUE");
    value = ReadSecretLine(command_line, "password: ");
  } else {
    if (words.size() != 4) throw UsageError("usage: tovi config set KEY VALUE");
    value = command_line.Internal(words[3]);
  }
  if (!runtime.tovi().OpenSettingsForTool(true)) {
    throw WorkError("Tovi is running on this program folder; stop it before changing settings");
  }
  SetValue(runtime.tovi().settings(), item, value);
  if (!runtime.tovi().settings().SaveSettings(runtime.tovi().folder())) {
    throw WorkError("the settings file could not be written");
  }
  return 0;
}

}  // namespace

int RunConfigCommand(CommandLine& command_line) {
  command_line.Parse({});
  const auto& words = command_line.words();
  if (words.size() < 2) throw UsageError("usage: tovi config list|get KEY|set KEY VALUE");
  HeadlessRuntime runtime(command_line);
  runtime.Create();
  if (words[1] == "list") return List(command_line, runtime);
  if (words[1] == "get") return Get(command_line, runtime);
  if (words[1] == "set") return Set(command_line, runtime);
  throw UsageError("usage: tovi config list|get KEY|set KEY VALUE");
}

}  // namespace tovi::cli
