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
      {"＃ｕ　ニュース", "ｕ", "ニュース"},        // characters, not bytes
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

TEST(CommandTextTest, MenuWordsSplitAtTheFirstSpaceOfEitherWidth) {
  struct Case {
    const char* text;
    const char* command;
    const char* option;
  } cases[] = {
      {"NEWS sports today", "NEWS", "sports today"},
      {"天気　東京 明日", "天気", "東京 明日"},
      {"NEWS", "NEWS", ""},
      {"", "NO COMMAND STRINGS (TOVI)", ""},
      {" x", "NO COMMAND STRINGS (TOVI)", "x"},
      {"＝@ x", "＝@", "x"},  // ＝ ends in 0x81: "＝@" holds the bytes of "　" across characters
  };
  for (const Case& c : cases) {
    const MenuWords words = SplitMenuWords(S(c.text));
    EXPECT_EQ(words.command, S(c.command)) << c.text;
    EXPECT_EQ(words.option, S(c.option)) << c.text;
  }
}

TEST(CommandTextTest, MenuArgumentsFollowTheWordRules) {
  MenuArguments a = SplitMenuArguments(S("someone body text"));
  EXPECT_EQ(a.count, 3);
  EXPECT_EQ(a.words[0], "someone body text");
  EXPECT_EQ(a.words[1], "someone");
  EXPECT_EQ(a.words[2], "body");
  EXPECT_EQ(a.words[3], "text");

  a = SplitMenuArguments(" body");  // two spaces in a row give an empty word
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(a.words[1], "");
  EXPECT_EQ(a.words[2], "body");

  a = SplitMenuArguments(S("東京　大阪"));
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(a.words[1], S("東京"));
  EXPECT_EQ(a.words[2], S("大阪"));

  a = SplitMenuArguments("1 2 3 4 5 6 7 8 9 10 11 12");
  EXPECT_EQ(a.count, 9);
  EXPECT_EQ(a.words[9], "9");
  EXPECT_EQ(a.words[10], "12");

  a = SplitMenuArguments("");
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.words[0], "");
}

TEST(CommandTextTest, MailAddressesCompareWithTheDomainCaseIgnored) {
  EXPECT_TRUE(SameMailAddress("phone@Example.JP", "phone@example.jp"));
  EXPECT_TRUE(SameMailAddress(" phone@example.jp ", "phone@example.jp"));
  EXPECT_FALSE(SameMailAddress("Phone@example.jp", "phone@example.jp"));
  EXPECT_FALSE(SameMailAddress("other@example.jp", "phone@example.jp"));
  EXPECT_FALSE(SameMailAddress("", ""));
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
