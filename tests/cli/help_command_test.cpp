/*
 * Checks the help texts against the command and option tables that are linked into the test. The
 * loops walk cli::Commands() and the options of each command, so a new entry is covered without a
 * change here and fails until the help names it. The remaining tests pin the version output and
 * the exact errors for an unknown command or option, which end with exit code 2.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/commands.h"
#include "cli_fixture.h"

namespace tovi {
namespace {

class HelpCommandTest : public ::testing::Test, public testing::CliFixture {};

std::vector<std::string> Words(std::string_view name) {
  std::vector<std::string> words;
  std::istringstream in{std::string(name)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Looks for each option as it is typed, with the name of its value if it takes one, and for its
// explanation. The space searched for after it keeps an option from being found as the beginning
// of a longer one.
void ExpectEveryOption(const std::string& help, cli::OptionTable options, const std::string& who) {
  for (const cli::OptionInfo& option : options) {
    std::string words = "--" + std::string(option.name);
    if (!option.value_name.empty()) words += " " + std::string(option.value_name);
    EXPECT_NE(help.find(words + " "), std::string::npos) << who << " lacks " << words;
    EXPECT_NE(help.find(std::string(option.help)), std::string::npos) << who << ": " << words;
  }
}

TEST_F(HelpCommandTest, EveryCommandsHelpExplainsEveryOptionItsParserAccepts) {
  for (const cli::Command& command : cli::Commands()) {
    std::vector<std::string> words = Words(command.name);
    // Both ways of asking are tried: `tovi help COMMAND` and `tovi COMMAND --help`.
    for (bool help_word_first : {false, true}) {
      std::vector<std::string> args = words;
      if (help_word_first) {
        args.insert(args.begin(), "help");
      } else {
        args.push_back("--help");
      }
      auto result = Tovi(args);
      const std::string who = std::string(command.name) + (help_word_first ? " (help)" : "");
      EXPECT_EQ(result.exit_code, 0) << who << ": " << result.err;
      // rfind() from position 0 can match only at the very start, so this tests how the output
      // begins. Only the first word of the command is required there.
      EXPECT_EQ(result.out.rfind("usage: tovi " + words[0], 0), 0u) << who << ": " << result.out;
      ExpectEveryOption(result.out, command.options(), who);
      ExpectEveryOption(result.out, cli::GlobalOptions(), who);
    }
  }
}

TEST_F(HelpCommandTest, TheOverviewNamesEveryCommand) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"help"}}) {
    auto result = Tovi(args);
    EXPECT_EQ(result.exit_code, 0) << args[0];
    for (const cli::Command& command : cli::Commands()) {
      // The spaces on both sides keep a command from being found inside a longer word of the
      // overview.
      EXPECT_NE(result.out.find("  " + std::string(command.name) + " "), std::string::npos)
          << command.name;
    }
  }
}

TEST_F(HelpCommandTest, HelpOfAnUnknownCommandIsAUsageError) {
  auto result = Tovi({"help", "frobnicate"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err, "error: no command frobnicate\n");
}

TEST_F(HelpCommandTest, VersionGivesTheMailerVersionAndTheLibraries) {
  auto result = Tovi({"--version"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out.rfind("Tovi Version 1.15\n", 0), 0u) << result.out;
  for (const char* library : {"libcurl ", "GMime ", "libsodium ", "glibc "}) {
    // The line break before the name requires each library to begin a line of its own.
    EXPECT_NE(result.out.find(std::string("\n") + library), std::string::npos) << library;
  }
}

TEST_F(HelpCommandTest, AnOptionTheParserDoesNotKnowIsStillRefused) {
  auto result = Tovi({"run", "--nonsense"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err, "error: unknown option --nonsense\n");
}

}  // namespace
}  // namespace tovi
