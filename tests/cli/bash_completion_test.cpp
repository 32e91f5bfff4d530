// The bash completion of dist/tovi.bash, driven as bash drives it: COMP_WORDS and COMP_CWORD
// set, the completion function called, COMPREPLY read back. It reads the commands, options and
// keys from the built `tovi`, which stands as the command word.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cli/commands.h"
#include "cli_fixture.h"

namespace tovi::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kCompletion = fs::path(TOVI_SOURCE_DIR) / "dist" / "tovi.bash";

class BashCompletionTest : public ::testing::Test, public CliFixture {
 protected:
  // The candidates for the last of `words` (the word being completed), after "tovi --home H".
  std::vector<std::string> Complete(std::vector<std::string> words) {
    // bash -c takes the first word after its command string as $0, here the completion script, and
    // the rest as "$@": the executable, --home, the folder and the test's words. COMP_CWORD is the
    // index of the last one, so Complete({"config", ""}) passes five words and gives 4.
    const ProcessResult result =
        ToviUnder({"bash", "-c",
                   "source \"$0\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _tovi;"
                   " printf '%s\\n' \"${COMPREPLY[@]}\"",
                   kCompletion.string()},
                  words);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::vector<std::string> candidates = OutputLines(result.out);
    // With an empty COMPREPLY printf still prints one line break, which would otherwise count as
    // an empty candidate.
    std::erase(candidates, "");
    return candidates;
  }
};

bool Holds(const std::vector<std::string>& candidates, const std::string& word) {
  return std::find(candidates.begin(), candidates.end(), word) != candidates.end();
}

TEST_F(BashCompletionTest, TheCompletionIsRegisteredForTovi) {
  const ProcessResult result =
      RunProcess({"bash", "-c", "source \"$0\"; complete -p tovi", kCompletion.string()});
  // The whole line is compared, so it also pins the function name that Complete() calls directly.
  EXPECT_EQ(result.out, "complete -F _tovi tovi\n") << result.err;
}

TEST_F(BashCompletionTest, OffersEveryCommandAndEveryOptionOfItsParser) {
  const std::vector<std::string> commands = Complete({""});
  for (const cli::Command& command : cli::Commands()) {
    std::string name(command.name);
    // Only the first word of a two-word name can be offered at this position. For a one-word name
    // find() gives npos and substr() keeps all of it.
    std::string first = name.substr(0, name.find(' '));
    EXPECT_TRUE(Holds(commands, first)) << first;
    std::vector<std::string> words;
    std::istringstream in(name);
    for (std::string word; in >> word;) words.push_back(word);
    // The second word must be offered once the first is typed and an empty word follows.
    if (words.size() == 2) {
      EXPECT_TRUE(Holds(Complete({words[0], ""}), words[1])) << name;
    }
    // A lone dash as the word being completed asks for the options of this command.
    words.push_back("-");
    const std::vector<std::string> options = Complete(words);
    for (const cli::OptionInfo& option : command.options()) {
      EXPECT_TRUE(Holds(options, "--" + std::string(option.name))) << name << " --" << option.name;
      // A zero short_name means that the option has no one-letter form.
      if (option.short_name) {
        EXPECT_TRUE(Holds(options, std::string("-") + option.short_name)) << name;
      }
    }
    EXPECT_TRUE(Holds(options, "--home")) << name;
  }
  EXPECT_TRUE(Holds(Complete({"--"}), "--version"));
}

TEST_F(BashCompletionTest, CompletesFormsOptionValuesSettingKeysAndScriptNames) {
  WriteFile(dir / "News.KPX", "begin Title('n'); Memo('m'); end.\r\n");
  // Registering the script gives the "scripts show" and "scripts set" cases below a name to find.
  ASSERT_EQ(Tovi({"scripts", "register", (dir / "News.KPX").string()}).exit_code, 0);
  // The target of the last case, where "folder-" must grow into the full path.
  fs::create_directories(dir / "folder-a");
  const struct {
    std::vector<std::string> words;
    std::vector<std::string> expected;  // exactly these, in order
  } cases[] = {
      {{"con"}, {"config"}},
      {{"config", ""}, {"describe", "get", "list", "set"}},
      {{"config", "set", "最大分"}, {"最大分割数"}},
      {{"config", "describe", "POP-S"}, {"POP-Security"}},
      {{"config", "list", "--ch"}, {"--changed"}},
      {{"run", "--log", "jo"}, {"journal"}},
      {{"run", "--l"}, {"--log"}},
      {{"status", "--h"}, {"--help", "--home"}},
      {{"text", "convert", "--to", ""}, {"jis", "euc", "sjis"}},
      {{"scripts", "show", "Ne"}, {"News"}},
      {{"scripts", "set", "Ne"}, {"News"}},
      {{"scripts", "set", "News", "--start", ""}, {"通常", "一定間隔", "指定時間"}},
      {{"scripts", "up"}, {"update", "upload"}},
      {{"help", "sc"}, {"script", "scripts"}},
      {{"run", "--mailbox", (dir / "folder-").string()}, {(dir / "folder-a").string()}},
  };
  // Whole lists are compared, so a surplus candidate or another order fails as well. "--to", for
  // example, must give jis, euc, sjis and not a sorted list.
  for (const auto& c : cases) {
    EXPECT_EQ(Complete(c.words), c.expected) << c.words.front() << " ... " << c.words.back();
  }
}

TEST_F(BashCompletionTest, CompletingCreatesNoProgramFolder) {
  // The setting keys are offered although the folder does not exist, so they cannot depend on a
  // settings file there.
  EXPECT_FALSE(Complete({"config", "set", "最大分"}).empty());
  EXPECT_TRUE(Complete({"scripts", "show", ""}).empty());
  EXPECT_FALSE(fs::exists(home()));
}

}  // namespace
}  // namespace tovi::testing
