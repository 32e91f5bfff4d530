#pragma once
// The subcommands of `tovi`. Each takes the command line (global options already taken off,
// its own words starting at words()[0], the command's name) and returns the exit code.

#include <string_view>

#include "cli/command_line.h"

namespace tovi::cli {

using CommandHandler = int (*)(CommandLine& command_line);

struct Command {
  std::string_view name;
  std::string_view usage;
  CommandHandler run;
};

int RunConfigCommand(CommandLine& command_line);
int RunScriptCommand(CommandLine& command_line);
int RunRelayCommand(CommandLine& command_line);
int RunSendTestCommand(CommandLine& command_line);
int RunTextCommand(CommandLine& command_line);
int RunWebCommand(CommandLine& command_line);
int RunFavoritesCommand(CommandLine& command_line);
int RunScriptsCommand(CommandLine& command_line);
int RunDistributionCommand(CommandLine& command_line);

}  // namespace tovi::cli
