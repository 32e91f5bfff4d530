// `tovi --help`, `tovi help [COMMAND]`, `tovi COMMAND --help` and `tovi --version`, printed from
// the command table and the parsers' own option tables.

#include <algorithm>
#include <string>

#include "cli/commands.h"
#include "mail/mail_sender.h"
#include "platform/library_versions.h"
#include "settings/program_folder.h"
#include "text/code_page.h"

namespace tovi::cli {
namespace {

// The column where help texts start. Longer option words push their own text further right instead
// of being cut.
constexpr std::size_t kOptionColumn = 24;

// PrintLine takes the program's internal Shift_JIS, while the literals and tables here are UTF-8,
// so the help output goes through this conversion.
void PrintUtf8(const CommandLine& command_line, std::string_view utf8_line) {
  command_line.PrintLine(Utf8ToSjis(utf8_line));
}

// Builds "-q, --quiet" for an option with a short name and "--mailbox DIR" for one with a value. A
// zero short_name leaves out the first part.
std::string OptionWords(const OptionInfo& option) {
  std::string words = option.short_name ? std::string("-") + option.short_name + ", " : "";
  words += "--" + std::string(option.name);
  if (!option.value_name.empty()) words += " " + std::string(option.value_name);
  return words;
}

void PrintOptions(const CommandLine& command_line, std::string_view heading, OptionTable options) {
  if (options.empty()) return;
  PrintUtf8(command_line, heading);
  for (const OptionInfo& option : options) {
    std::string line = "  " + OptionWords(option);
    // "  -q, --quiet" is 13 characters long and gets 11 spaces to reach column 24. The size is
    // compared before the subtraction because the unsigned result would wrap for longer words;
    // those get two spaces instead.
    line += line.size() < kOptionColumn ? std::string(kOptionColumn - line.size(), ' ') : "  ";
    PrintUtf8(command_line, line + std::string(option.help));
  }
}

// A command's usage may hold several lines separated by '\n'. Both prefixes are 12 characters
// wide, so the later lines stand exactly under the first.
void PrintUsageLines(const CommandLine& command_line, const Command& command) {
  std::string_view usage = command.usage;
  std::string prefix = "usage: tovi ";
  while (!usage.empty()) {
    std::size_t end = usage.find('\n');
    PrintUtf8(command_line, prefix + std::string(usage.substr(0, end)));
    prefix = "       tovi ";
    // Without a further newline, substr above took the whole rest and the empty view ends the
    // loop. A newline at the very end therefore adds no blank line.
    usage = end == std::string_view::npos ? "" : usage.substr(end + 1);
  }
}

}  // namespace

void PrintOverview(const CommandLine& command_line) {
  PrintUtf8(command_line, "usage: tovi [--home DIR] [--sjis] COMMAND [ARG...] [OPTION...]");
  PrintUtf8(command_line, "Tovi relays a POP3 mailbox to a mobile phone by SMTP.");
  PrintUtf8(command_line, "");
  PrintUtf8(command_line, "Commands:");
  // The longest name must be known before the first line is printed, hence two passes over the
  // table. As width is the maximum, width + 2 - name.size() is at least 2 and cannot wrap: with a
  // longest name of 9 characters, "run" gets 8 spaces.
  std::size_t width = 0;
  for (const Command& command : Commands()) width = std::max(width, command.name.size());
  for (const Command& command : Commands()) {
    std::string name(command.name);
    PrintUtf8(command_line, "  " + name + std::string(width + 2 - name.size(), ' ') +
                                std::string(command.summary));
  }
  PrintUtf8(command_line, "");
  PrintOptions(command_line, "Options of every command:", GlobalOptions());
  // --version is handled by the dispatch in main and not taken from the option table here, so its
  // line is written by hand and padded to kOptionColumn. A change of that column must be repeated
  // in this text.
  PrintUtf8(command_line, "  --version             the version and the libraries of this build");
  PrintUtf8(command_line, "");
  PrintUtf8(
      command_line,
      "\"tovi help COMMAND\" or \"tovi COMMAND --help\" explains a command; see also tovi(1).");
  PrintUtf8(command_line, "");
  // Which folder this tovi works on, without creating it.
  const std::filesystem::path& executable = command_line.executable();
  PrintUtf8(command_line,
            "program folder:  " +
                ProgramFolder::Resolve(command_line.home(), executable).root().string());
  PrintUtf8(command_line, "delivered files: " + DeliveredDataFolder(executable).string());
}

// Reached both from `tovi help COMMAND` and from --help among a command's words, so the two print
// the same text.
void PrintCommandHelp(const CommandLine& command_line, const Command& command) {
  PrintUsageLines(command_line, command);
  PrintUtf8(command_line, std::string(command.summary));
  PrintUtf8(command_line, "");
  PrintOptions(command_line, "Options:", command.options());
  PrintOptions(command_line, "Options of every command:", GlobalOptions());
  // These two commands end with exit codes of their own for failed servers or settings. They are
  // matched by name, so renaming one in the command table would silently drop its list of codes.
  if (command.name == "run" || command.name == "send-test") {
    PrintUtf8(command_line, "");
    PrintUtf8(command_line, std::string(kRelayExitCodes));
  }
}

void PrintVersion(const CommandLine& command_line) {
  PrintUtf8(command_line, "Tovi " + std::string(kVersionText));
  for (const std::string& library : LibraryVersions()) PrintUtf8(command_line, library);
}

// The first word is "help" itself and the rest names the command. Skipping it needs at least one
// word, which holds because the dispatch gets here only after finding a command in a list that is
// not empty.
int RunHelpCommand(CommandLine& command_line) {
  command_line.Parse(NoOptions());
  std::vector<std::string> asked(command_line.words().begin() + 1, command_line.words().end());
  if (asked.empty()) {
    PrintOverview(command_line);
    return 0;
  }
  const Command* command = FindCommand(asked);
  // An unknown name is a usage error and makes main return 2, whereas --help beside an unknown
  // command falls back to the overview and returns 0.
  if (!command) throw UsageError("no command " + command_line.Internal(asked[0]));
  PrintCommandHelp(command_line, *command);
  return 0;
}

}  // namespace tovi::cli
