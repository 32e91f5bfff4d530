#pragma once
// The subcommands of `tovi`. Each takes the command line (global options already taken off,
// its own words starting at words()[0], the command's name) and returns the exit code. Each
// area's option table is the one its parser reads; the help prints the same table.

#include <span>
#include <string_view>
#include <vector>

#include "cli/command_line.h"

namespace tovi::cli {

using CommandHandler = int (*)(CommandLine& command_line);
using OptionTableSource = OptionTable (*)();

struct Command {
  std::string_view name{};
  std::string_view usage{};  // the forms after "tovi ", one per line
  std::string_view summary{};
  CommandHandler run{};
  OptionTableSource options{};
};

int RunConfigCommand(CommandLine& command_line);
int RunScriptCommand(CommandLine& command_line);
int RunRelayCommand(CommandLine& command_line);
int RunSendTestCommand(CommandLine& command_line);
int RunStatusCommand(CommandLine& command_line);

// The exit codes of `tovi run` and `tovi send-test`, as the usage text lists them.
inline constexpr std::string_view kRelayExitCodes =
    "exit codes of run and send-test: 0 everything due went out; 1 any other error; 2 usage;\n"
    "  3 the receive server could not be reached or refused the login; 4 a TLS or certificate\n"
    "  failure; 5 a send failed and the mail was kept to retry; 6 the settings are not valid";
int RunTextCommand(CommandLine& command_line);
int RunWebCommand(CommandLine& command_line);
int RunFavoritesCommand(CommandLine& command_line);
int RunScriptsCommand(CommandLine& command_line);
int RunDistributionCommand(CommandLine& command_line);
int RunHelpCommand(CommandLine& command_line);
int RunRulesCommand(CommandLine& command_line);

OptionTable ConfigOptions();
OptionTable ScriptOptions();
OptionTable RelayOptions();
OptionTable SendTestOptions();
OptionTable TextOptions();
OptionTable WebOptions();
OptionTable FavoritesOptions();
OptionTable ScriptsOptions();
OptionTable DistributionOptions();
OptionTable RulesOptions();
OptionTable NoOptions();

// Every command, in the order the help lists them.
std::span<const Command> Commands();
// The command whose name covers the most leading words; nullptr when none does.
const Command* FindCommand(const std::vector<std::string>& words);
// The options every command takes (--home, --sjis, --help).
OptionTable GlobalOptions();

// The help texts, written to stdout.
void PrintOverview(const CommandLine& command_line);
void PrintCommandHelp(const CommandLine& command_line, const Command& command);
void PrintVersion(const CommandLine& command_line);

}  // namespace tovi::cli
