// `tovi text detect|convert|filter`: the character-code routines and the built-in filter on a
// file or stdin.

#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/headless_runtime.h"
#include "cli/input_pieces.h"
#include "cli/standard_output.h"
#include "model/item_switches.h"
#include "settings/filter_settings.h"
#include "text/code_stream.h"
#include "text/jconvert.h"

namespace tovi::cli {
namespace {

constexpr const char* kUsage =
    "usage: tovi text detect [FILE] | convert --to jis|euc|sjis [FILE] | filter [FILE]";

// The one optional FILE after the subcommand word; nullopt reads stdin.
std::optional<std::string> FileWord(const CommandLine& command_line) {
  // The words are "text", the subcommand and the optional FILE, so three are the most allowed.
  const auto& words = command_line.words();
  if (words.size() > 3) throw UsageError(kUsage);
  if (words.size() == 3) return words[2];
  return std::nullopt;
}

int Detect(CommandLine& command_line) {
  // Read unconverted (the `true`), since the code has to be detected from the file's own bytes.
  const std::string bytes = command_line.ReadTextFile(FileWord(command_line), true);
  command_line.PrintLine(std::string(CodeKindName(DetectCode(bytes))));
  return 0;
}

int Convert(CommandLine& command_line) {
  const std::optional<std::string> to = command_line.option("to");
  // -1 stands for no valid choice. A missing --to compares unequal to all three strings, so it
  // ends in the same error as an unknown code.
  int target = -1;
  if (to == "jis") target = kcJis;
  if (to == "euc") target = kcEuc;
  if (to == "sjis") target = kcSjis;
  if (target < 0) throw UsageError("convert needs --to jis, euc or sjis");
  // Piece by piece, so that a file of any size is converted in buffers that stay in the cache.
  InputPieces input(FileWord(command_line));
  // Made before the first write: its constructor flushes stdio, so text printed earlier cannot
  // land after the converted bytes.
  const StandardOutput output;
  CodeConversionStream stream(target);
  std::string out;
  // An empty piece marks the end of the input.
  for (std::string_view piece = input.Next(); !piece.empty(); piece = input.Next()) {
    out.clear();
    stream.Feed(piece, out);
    output.Write(out);
  }
  out.clear();
  // Finish hands over what the stream still holds after the last piece; without this call the end
  // of the text could be missing.
  stream.Finish(out);
  output.Write(out);
  return 0;
}

int Filter(CommandLine& command_line) {
  const std::string text = command_line.ReadTextFile(FileWord(command_line));
  HeadlessRuntime runtime(command_line);
  runtime.Create();
  runtime.tovi().OpenSettingsForTool(false);
  // Starts from the defaults and is dropped afterwards: this command handles a bare text, with no
  // relayed item that would need the switches later.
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
