// `tovi`: the subcommand dispatch. Every failure ends with one "error: MESSAGE" line on stderr.

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "text/code_page.h"

namespace {

using tovi::cli::Command;

constexpr std::array kCommands = {
    Command{"run", "run [--once] [--yes] [--mailbox DIR --outbox DIR]",
            tovi::cli::RunRelayCommand},
    Command{"send-test", "send-test [--outbox DIR]", tovi::cli::RunSendTestCommand},
    Command{"config", "config list | config get KEY | config set KEY VALUE",
            tovi::cli::RunConfigCommand},
    Command{"script", "script run FILE [--document FILE] [--workshop] [--no-web] ...",
            tovi::cli::RunScriptCommand},
    Command{"text", "text detect [FILE] | text convert --to jis|euc|sjis [FILE] | text filter [FILE]",
            tovi::cli::RunTextCommand},
    Command{"web", "web convert FILE --url URL [--links] [--fields] | web fetch URL",
            tovi::cli::RunWebCommand},
    Command{"favorites", "favorites list | favorites add URL [--name NAME] | favorites remove N",
            tovi::cli::RunFavoritesCommand},
    Command{"scripts",
            "scripts list | scripts register FILE... [--yes] | scripts setup | "
            "scripts enable|disable|remove NAME",
            tovi::cli::RunScriptsCommand},
    Command{"scripts update", "scripts update [--yes]", tovi::cli::RunDistributionCommand},
    Command{"scripts upload", "scripts upload FILE [--author NAME] [--yes]",
            tovi::cli::RunDistributionCommand},
};

// How many leading words of the command line the command's name covers; 0 when it does not
// match. A name may be two words ("scripts update"), so one area can own part of another's
// command word.
std::size_t MatchedWords(const Command& command, const std::vector<std::string>& words) {
  std::size_t matched = 0;
  std::string_view name = command.name;
  while (!name.empty()) {
    std::size_t space = name.find(' ');
    std::string_view word = name.substr(0, space);
    if (matched >= words.size() || words[matched] != word) return 0;
    ++matched;
    name = space == std::string_view::npos ? "" : name.substr(space + 1);
  }
  return matched;
}

const Command* FindCommand(const std::vector<std::string>& words) {
  const Command* best = nullptr;
  std::size_t best_words = 0;
  for (const Command& command : kCommands) {
    std::size_t matched = MatchedWords(command, words);
    if (matched > best_words) {
      best = &command;
      best_words = matched;
    }
  }
  return best;
}

int PrintUsage(const tovi::cli::CommandLine& command_line) {
  command_line.PrintError("usage: tovi [--home DIR] [--sjis] COMMAND ...");
  for (const Command& command : kCommands) {
    command_line.PrintError("  tovi " + std::string(command.usage));
  }
  return 2;
}

// `tovi` without a command opens the window: it hands over to tovi-gui beside it, which alone
// loads Qt, so that no headless command pays for it. Returns only when that is not possible,
// with the reason.
std::string OpenWindow(const tovi::cli::CommandLine& command_line, char** argv) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) {
    return "error: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
           "give a command";
  }
  const std::filesystem::path window = command_line.executable().parent_path() / "tovi-gui";
  std::error_code error;
  if (!std::filesystem::exists(window, error)) {
    return "error: this build has no window; give a command";
  }
  const std::string path = window.string();
  argv[0] = const_cast<char*>(path.c_str());
  ::execv(path.c_str(), argv);
  return std::string("error: the window could not be started: ") + std::strerror(errno);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<tovi::cli::CommandLine> command_line;
  try {
    command_line.emplace(argc, argv);
    if (command_line->words().empty()) {
      std::string reason = OpenWindow(*command_line, argv);
      PrintUsage(*command_line);
      command_line->PrintError(reason);
      return 2;
    }
    if (const Command* command = FindCommand(command_line->words())) {
      return command->run(*command_line);
    }
    PrintUsage(*command_line);
    command_line->PrintError("error: unknown command " +
                             command_line->Internal(command_line->words()[0]));
    return 2;
  } catch (const tovi::cli::UsageError& error) {
    if (command_line)
      command_line->PrintError(std::string("error: ") + error.what());
    else
      std::fprintf(stderr, "error: %s\n", error.what());
    return 2;
  } catch (const tovi::cli::WorkError& error) {
    command_line->PrintError(std::string("error: ") + error.what());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "error: %s\n", tovi::SjisToUtf8(error.what()).c_str());
    return 1;
  }
}
