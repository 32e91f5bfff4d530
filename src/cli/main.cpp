// `tovi`: the subcommand dispatch. Every failure ends with one "error: MESSAGE" line on stderr.

#include <unistd.h>

#include <algorithm>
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

// Goes to stderr, and callers print it before their reason, so that the "error:" line stays the
// last one.
void PrintUsage(const tovi::cli::CommandLine& command_line) {
  command_line.PrintError("usage: tovi [--home DIR] [--sjis] COMMAND ...");
  command_line.PrintError("\"tovi --help\" lists the commands and their options");
}

bool IsHelpWord(std::string_view word) { return word == "--help" || word == "-h"; }

// --help anywhere before "--" asks for help instead of running the command.
bool HelpAsked(const std::vector<std::string>& words) {
  // Without a "--", find returns words.end() and all the words are searched. In `tovi rules add --
  // --help` the search stops before --help, so the command runs.
  auto end = std::find(words.begin(), words.end(), "--");
  return std::any_of(words.begin(), end, IsHelpWord);
}

// Drops the help words before the lookup, so `tovi --help run` and `tovi run --help` both find
// "run". With no command left, or an unknown one, the overview is printed.
int PrintHelp(const tovi::cli::CommandLine& command_line) {
  std::vector<std::string> words;
  for (const std::string& word : command_line.words()) {
    if (!IsHelpWord(word)) words.push_back(word);
  }
  if (const Command* command = tovi::cli::FindCommand(words)) {
    tovi::cli::PrintCommandHelp(command_line, *command);
  } else {
    tovi::cli::PrintOverview(command_line);
  }
  return 0;
}

// `tovi` without a command opens the window: it hands over to tovi-gui beside it, which alone
// loads Qt, so that no headless command pays for it. Returns only when that is not possible,
// with the reason.
std::string OpenWindow(const tovi::cli::CommandLine& command_line, char** argv) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as not set. One usable display of either kind is
  // enough.
  if ((!x11 || !*x11) && (!wayland || !*wayland)) {
    return "error: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
           "give a command";
  }
  const std::filesystem::path window = command_line.executable().parent_path() / "tovi-gui";
  std::error_code error;
  // With the error_code overload, a failed lookup gives false instead of throwing, and ends in the
  // same message as a missing file.
  if (!std::filesystem::exists(window, error)) {
    return "error: this build has no window; give a command";
  }
  // Kept in a named string because argv[0] points into it and must stay valid through execv. The
  // other arguments pass on unchanged, so the window gets the same options.
  const std::string path = window.string();
  argv[0] = const_cast<char*>(path.c_str());
  ::execv(path.c_str(), argv);
  return std::string("error: the window could not be started: ") + std::strerror(errno);
}

// The order of the checks decides: help comes before --version and before the command lookup, so
// `tovi --version --help` prints help. Codes returned here become the exit code, 2 being the one
// for wrong usage.
int Dispatch(tovi::cli::CommandLine& command_line, char** argv) {
  const auto& words = command_line.words();
  if (words.empty()) {
    std::string reason = OpenWindow(command_line, argv);
    PrintUsage(command_line);
    command_line.PrintError(reason);
    return 2;
  }
  if (HelpAsked(words)) return PrintHelp(command_line);
  // Counts only as the sole word; with more words it goes on to the command lookup.
  if (words[0] == "--version" && words.size() == 1) {
    tovi::cli::PrintVersion(command_line);
    return 0;
  }
  if (const Command* command = tovi::cli::FindCommand(words)) return command->run(command_line);
  PrintUsage(command_line);
  command_line.PrintError("error: unknown command " + command_line.Internal(words[0]));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Declared outside the try block so that the handlers can still print through it. It stays empty
  // when its own constructor throws.
  std::optional<tovi::cli::CommandLine> command_line;
  try {
    command_line.emplace(argc, argv);
    return Dispatch(*command_line, argv);
  } catch (const tovi::cli::UsageError& error) {
    // Without a command line the output encoding it would have chosen is unknown, so the message
    // goes to stderr as it is.
    if (command_line)
      command_line->PrintError(std::string("error: ") + error.what());
    else
      std::fprintf(stderr, "error: %s\n", error.what());
    return 2;
  } catch (const tovi::cli::WorkError& error) {
    command_line->PrintError(std::string("error: ") + error.what());
    return 1;
  } catch (const tovi::cli::ExitError& error) {
    command_line->PrintError(std::string("error: ") + error.what());
    // The code comes from the thrower: `tovi run` uses 4 for a failed TLS check and 6 for invalid
    // settings, for example.
    return error.code;
  } catch (const std::exception& error) {
    // The handler for the base class has to stay last, since handlers are tried in order. It
    // converts the Shift_JIS message itself and so works without a command line.
    std::fprintf(stderr, "error: %s\n", tovi::SjisToUtf8(error.what()).c_str());
    return 1;
  }
}
