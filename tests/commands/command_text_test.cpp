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

TEST(CommandTextTest, SplitPasswordTakesTheFirstWord) {
  struct Case {
    const char* argument;
    const char* password;
    const char* rest;
  } cases[] = {
      {"pw http://a.jp/", "pw", "http://a.jp/"},
      {"pw", "pw", ""},
      {"", "", ""},
      {" a@x.jp body", "", "a@x.jp body"},       // a leading blank: an empty password
      {"pw  body", "pw", " body"},               // only the one blank after it goes
      {"pw　a@x.jp 本文", "pw", "a@x.jp 本文"},  // a full-width blank
      {"秘密 x", "秘密", "x"},
      // メ ends in the byte that begins a full-width blank, and "@" is that blank's second byte:
      // only a blank that is a character of its own splits.
      {"メ@x y", "メ@x", "y"},
  };
  for (const Case& c : cases) {
    const PasswordAndArgument split = SplitPassword(S(c.argument));
    EXPECT_EQ(split.password, S(c.password)) << c.argument;
    EXPECT_EQ(split.argument, S(c.rest)) << c.argument;
  }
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
