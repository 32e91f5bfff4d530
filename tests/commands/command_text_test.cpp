// The cutting of a command mail and the word splits the commands share.

#include "commands/command_text.h"

#include <gtest/gtest.h>

#include "commands_fixture.h"

namespace tovi {
namespace {

using testing::S;

TEST(CommandTextTest, CutsStartLetterSkippedCharacterAndArgument) {
  struct Case {
    const char* body;
    const char* letter;
    const char* argument;
  } cases[] = {
      {"#u example", "U", "example"},
      {"#U\r\n", "U", ""},
      {"#", "", ""},
      {"#L 3\r\n\r\n", "L", "3"},
      {"#G\r\nAパソコン B", "G", "パソコン B"},  // the line break goes, "A" is skipped
      {"＃ｕ　ニュース", "ｕ", "ニュース"},      // characters, not bytes
      {"#@ NEWS sports\r\ntoday", "@", "NEWS sportstoday"},
  };
  for (const Case& c : cases) {
    const CommandText command = ParseCommandText(S(c.body));
    EXPECT_EQ(command.letter, S(c.letter)) << c.body;
    EXPECT_EQ(command.argument, S(c.argument)) << c.body;
  }
}

TEST(CommandTextTest, DigitsOnlyAcceptsPlainDecimalNumbers) {
  EXPECT_EQ(DigitsOnly("3"), 3u);
  EXPECT_EQ(DigitsOnly("007"), 7u);
  EXPECT_EQ(DigitsOnly(""), std::nullopt);
  EXPECT_EQ(DigitsOnly("3 "), std::nullopt);
  EXPECT_EQ(DigitsOnly("-1"), std::nullopt);
  EXPECT_EQ(DigitsOnly("x"), std::nullopt);
  EXPECT_EQ(DigitsOnly("99999999999999999999999"), SIZE_MAX);
}

TEST(CommandTextTest, ConstantTimeEqualsIsPlainEquality) {
  EXPECT_TRUE(ConstantTimeEquals("secret", "secret"));
  EXPECT_FALSE(ConstantTimeEquals("secret", "Secret"));
  EXPECT_FALSE(ConstantTimeEquals("secret", "secret "));
  EXPECT_FALSE(ConstantTimeEquals("", "x"));
  EXPECT_TRUE(ConstantTimeEquals("", ""));
}

}  // namespace
}  // namespace tovi
