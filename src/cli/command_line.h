#pragma once
// The command line as the subcommands see it: global options taken off, texts converted at this
// edge (UTF-8 on the command line and in files unless --sjis; Shift_JIS inside), and the errors
// that end a command with its exit code.

#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tovi::cli {

// Exit code 2: a usage error or an unreadable file. The message is Shift_JIS.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Exit code 1: the work itself failed. The message is Shift_JIS.
struct WorkError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An exit code of its own for a failure the caller may want to tell apart (the relay's codes:
// 3 receive server, 4 TLS or certificate, 5 a send failed, 6 settings). The message is
// Shift_JIS.
struct ExitError : std::runtime_error {
  ExitError(int code, const std::string& message) : std::runtime_error(message), code(code) {}
  int code;
};

// One option a subcommand accepts besides its positional words. The parser and the help read
// the same table, so the help names exactly what is accepted.
struct OptionInfo {
  std::string_view name{};        // "url" for --url
  std::string_view value_name{};  // "URL"; empty for a flag
  std::string_view help{};        // one line, UTF-8
  char short_name{};              // 'q' for -q; 0 when there is none
};
using OptionTable = std::span<const OptionInfo>;

class CommandLine {
 public:
  // Takes the global options (--home DIR, --sjis) from anywhere in argv.
  CommandLine(int argc, char** argv);

  // Splits the words after the global options by `options`; throws UsageError for an unknown
  // option or a missing value.
  void Parse(OptionTable options);

  const std::filesystem::path& executable() const { return executable_; }
  const std::optional<std::filesystem::path>& home() const { return home_; }
  bool sjis() const { return sjis_; }

  // Raw words (before Parse: every word; after: the positional ones).
  const std::vector<std::string>& words() const { return words_; }
  bool flag(const std::string& name) const { return flags_.count(name) > 0; }
  std::optional<std::string> option(const std::string& name) const;
  // Throws UsageError for a given option outside `allowed`: an option that another form of the
  // command takes would otherwise be dropped without a word. `form` names the form ("favorites
  // add").
  void RefuseOptionsOutside(std::initializer_list<std::string_view> allowed,
                            std::string_view form) const;

  // A command-line text as the program holds it (Shift_JIS).
  std::string Internal(std::string_view text) const;
  // A program text as the terminal expects it.
  std::string External(std::string_view sjis) const;

  // The content of a file (or stdin for "-" / no name) converted to Shift_JIS unless raw.
  std::string ReadTextFile(const std::optional<std::string>& name, bool raw = false) const;

  void Print(std::string_view sjis_text) const;       // stdout, no line break added
  void PrintLine(std::string_view sjis_line) const;   // stdout, with "\n"
  void PrintError(std::string_view sjis_line) const;  // stderr, with "\n"

 private:
  std::filesystem::path executable_;
  std::optional<std::filesystem::path> home_;
  bool sjis_ = false;
  std::vector<std::string> words_;
  std::map<std::string, std::string> options_;
  std::set<std::string> flags_;
};

// Reads one line from stdin without echo when stdin is a terminal (passwords).
std::string ReadSecretLine(const CommandLine& command_line, std::string_view prompt);

}  // namespace tovi::cli
