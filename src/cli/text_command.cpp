// `tovi text detect|convert|filter`: the character-code routines and the built-in filter on a
// file or stdin.

#include <cstdio>

#include "cli/commands.h"
#include "cli/headless_runtime.h"
#include "model/item_switches.h"
#include "settings/filter_settings.h"
#include "text/jconvert.h"

namespace tovi::cli {
namespace {

constexpr const char* kUsage =
    "usage: tovi text detect [FILE] | convert --to jis|euc|sjis [FILE] | filter [FILE]";

// The one optional FILE after the subcommand word; nullopt reads stdin.
std::optional<std::string> FileWord(const CommandLine& command_line) {
  const auto& words = command_line.words();
  if (words.size() > 3) throw UsageError(kUsage);
  if (words.size() == 3) return words[2];
  return std::nullopt;
}

void WriteRaw(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

int Detect(CommandLine& command_line) {
  const std::string bytes = command_line.ReadTextFile(FileWord(command_line), true);
  command_line.PrintLine(std::string(CodeKindName(DetectCode(bytes))));
  return 0;
}

int Convert(CommandLine& command_line) {
  const std::optional<std::string> to = command_line.option("to");
  int target = -1;
  if (to == "jis") target = kcJis;
  if (to == "euc") target = kcEuc;
  if (to == "sjis") target = kcSjis;
  if (target < 0) throw UsageError("convert needs --to jis, euc or sjis");
  WriteRaw(ConvertCode(command_line.ReadTextFile(FileWord(command_line), true), target));
  return 0;
}

int Filter(CommandLine& command_line) {
  const std::string text = command_line.ReadTextFile(FileWord(command_line));
  HeadlessRuntime runtime(command_line);
  runtime.Create();
  runtime.tovi().OpenSettingsForTool(false);
  ItemSwitches switches;
  command_line.Print(RunBuiltInFilter(text, runtime.tovi().settings(), switches));
  return 0;
}

constexpr OptionInfo kTextOptions[] = {
    {.name = "to", .value_name = "CODE", .help = "convert: the code to write, jis, euc or sjis"},
};

}  // namespace

OptionTable TextOptions() { return kTextOptions; }

int RunTextCommand(CommandLine& command_line) {
  command_line.Parse(TextOptions());
  const auto& words = command_line.words();
  if (words.size() < 2) throw UsageError(kUsage);
  if (words[1] == "detect") return Detect(command_line);
  if (words[1] == "convert") return Convert(command_line);
  if (words[1] == "filter") return Filter(command_line);
  throw UsageError(kUsage);
}

}  // namespace tovi::cli
