// The commands of `tovi`, their forms and their option tables.

#include <array>
#include <string>
#include <string_view>

#include "cli/commands.h"

namespace tovi::cli {
namespace {

// Only `home` has a value name, so it is the one that takes a word after it; `sjis` and `help` are
// flags, and `help` alone has a one-letter form.
constexpr OptionInfo kGlobalOptions[] = {
    {.name = "home",
     .value_name = "DIR",
     .help = "the program folder (default: $TOVI_HOME, else ~/.config/tovi)"},
    {.name = "sjis",
     .help = "texts on the command line, in files and on the output are raw Shift_JIS"},
    {.name = "help", .help = "this help, or the command's own", .short_name = 'h'},
};

// `.options` holds a function, not a table, so this array can be built at compile time while each
// area keeps its option table private to its own source file. "scripts update" and "scripts
// upload" share RunDistributionCommand, which tells them apart by the second word; the other
// `scripts` forms go to RunScriptsCommand. A new two-word entry takes that second word away from
// the one-word command, whatever its place in the list. Each form in `.usage` stands on its own
// line, parted by "\n".
constexpr std::array kCommands = {
    Command{.name = "run",
            .usage = "run [--once] [--yes] [--retry] [--mailbox DIR --outbox DIR] [--log WHERE] "
                     "[-q|-v]",
            .summary = "the relay without a window, until SIGINT or SIGTERM",
            .run = RunRelayCommand,
            .options = RelayOptions},
    Command{.name = "send-test",
            .usage = "send-test [--outbox DIR]",
            .summary = "the send settings' test mail to the phone",
            .run = RunSendTestCommand,
            .options = SendTestOptions},
    Command{.name = "status",
            .usage = "status",
            .summary = "the delivery record: each message the relay knows, its state and pieces",
            .run = RunStatusCommand,
            .options = NoOptions},
    Command{.name = "config",
            .usage = "config list [--changed]\nconfig get KEY\nconfig set KEY [VALUE]\n"
                     "config describe KEY",
            .summary = "the settings by key name (a password is read from stdin)",
            .run = RunConfigCommand,
            .options = ConfigOptions},
    Command{.name = "script",
            .usage = "script run FILE [OPTION...]",
            .summary = "runs one script file; Document on stdout, its output on stderr",
            .run = RunScriptCommand,
            .options = ScriptOptions},
    Command{
        .name = "text",
        .usage = "text detect [FILE]\ntext convert --to jis|euc|sjis [FILE]\ntext filter [FILE]",
        .summary = "the Japanese text tools: code detection, conversion, built-in filters",
        .run = RunTextCommand,
        .options = TextOptions},
    Command{.name = "web",
            .usage = "web convert FILE --url URL [--links] [--fields]\nweb fetch URL",
            .summary = "a page as the phone gets it",
            .run = RunWebCommand,
            .options = WebOptions},
    Command{.name = "favorites",
            .usage = "favorites list\nfavorites add URL [--name NAME]\n"
                     "favorites set N [--name NAME] [--url URL] [--start 通常|一定間隔|指定時間] "
                     "[--time HH:MM] [--days 毎日|月火…]\nfavorites remove N",
            .summary = "the favorite pages and their schedules",
            .run = RunFavoritesCommand,
            .options = FavoritesOptions},
    Command{.name = "scripts",
            .usage = "scripts list\nscripts register FILE... [--yes]\nscripts setup\n"
                     "scripts show NAME\n"
                     "scripts set NAME [--start 通常|一定間隔|指定時間] [--time HH:MM] "
                     "[--days 毎日|月火…] [--option TEXT]\n"
                     "scripts enable|disable|remove NAME",
            .summary = "the script registration list and each script's schedule and option",
            .run = RunScriptsCommand,
            .options = ScriptsOptions},
    Command{.name = "scripts update",
            .usage = "scripts update [--yes]",
            .summary = "the script update from the distribution server",
            .run = RunDistributionCommand,
            .options = DistributionOptions},
    Command{.name = "scripts upload",
            .usage = "scripts upload FILE [--author NAME] [--yes]",
            .summary = "the upload of a script to the distribution server",
            .run = RunDistributionCommand,
            .options = DistributionOptions},
    Command{.name = "rules",
            .usage =
                "rules list\nrules add --address TEXT|--subject TEXT|--sender TEXT [--memo MEMO]\n"
                "rules remove N...",
            .summary = "the forced-deletion rules",
            .run = RunRulesCommand,
            .options = RulesOptions},
    Command{.name = "help",
            .usage = "help [COMMAND]",
            .summary = "this overview, or one command's options",
            .run = RunHelpCommand,
            .options = NoOptions},
};

// How many leading words of the command line the command's name covers; 0 when it does not
// match. A name may be two words ("scripts update"), so one area can own part of another's
// command word.
std::size_t MatchedWords(const Command& command, const std::vector<std::string>& words) {
  // Both the count of name words matched so far and the index of the next command-line word to
  // compare. For the name "scripts update", the words {"scripts", "update", "x"} give 2, while
  // {"scripts", "list"} give 0 and not 1: a name matched in part does not count.
  std::size_t matched = 0;
  std::string_view name = command.name;
  while (!name.empty()) {
    // For the last word of a name `find` gives npos, and substr(0, npos) then takes all that is
    // left.
    std::size_t space = name.find(' ');
    std::string_view word = name.substr(0, space);
    // The size test comes first, since a two-word name may be compared with a command line of one
    // word.
    if (matched >= words.size() || words[matched] != word) return 0;
    ++matched;
    // The npos case needs its own branch: npos + 1 wraps to 0, so substr would return the same
    // word again and the name would never run out.
    name = space == std::string_view::npos ? "" : name.substr(space + 1);
  }
  return matched;
}

}  // namespace

// The span points into a constant with static storage, so it and the Command pointers from
// FindCommand stay valid for the whole run.
std::span<const Command> Commands() { return kCommands; }

OptionTable GlobalOptions() { return kGlobalOptions; }

// An empty table, so that a command without options of its own still has a function to put in
// `.options`.
OptionTable NoOptions() { return {}; }

// Compares every entry, so the result does not depend on the order of the table. For {"scripts",
// "update"} the entry "scripts" scores 1 and "scripts update" scores 2 and wins; for {"scripts",
// "list"} only "scripts" scores. Words beyond the name are left to the handler to judge.
const Command* FindCommand(const std::vector<std::string>& words) {
  const Command* best = nullptr;
  std::size_t best_words = 0;
  for (const Command& command : kCommands) {
    std::size_t matched = MatchedWords(command, words);
    // Strictly greater: an entry that scores 0 can never replace the null start value, so no words
    // or an unknown command give nullptr. On a tie the earlier entry would stay.
    if (matched > best_words) {
      best = &command;
      best_words = matched;
    }
  }
  return best;
}

}  // namespace tovi::cli
