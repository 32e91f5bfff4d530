// A command line split into words as a shell would, with nothing interpreted.

#include "platform/command_words.h"

#include <gtest/gtest.h>

namespace tovi {
namespace {

TEST(CommandWordsTest, SplitsAsAShellWouldAndInterpretsNothing) {
  using Words = std::vector<std::string>;
  // Quoted and bare pieces that touch join into one word, so a'b'"c"d gives abcd. A pair of quotes
  // with nothing inside still makes an empty word, while an empty line makes no words at all.
  // Inside double quotes a backslash goes only before characters such as the quote and the dollar
  // sign, so \a keeps its backslash.
  const struct {
    const char* line;
    Words words;
  } cases[] = {
      {"helper", {"helper"}},
      {"  helper  --user  me ", {"helper", "--user", "me"}},
      {"helper 'two words' \"and two\"", {"helper", "two words", "and two"}},
      {"a'b'\"c\"d", {"abcd"}},
      {"helper ''", {"helper", ""}},
      {R"(helper a\ b \"q\" \\)", {"helper", "a b", "\"q\"", "\\"}},
      {R"(helper "x \"y\" \$ \a")", {"helper", "x \"y\" $ \\a"}},
      {"helper '$HOME' $HOME `id` ~ *.txt ; rm -rf / | cat > out",
       {"helper", "$HOME", "$HOME", "`id`", "~", "*.txt", ";", "rm", "-rf", "/", "|", "cat", ">",
        "out"}},
      {"helper\tline\\\njoined", {"helper", "linejoined"}},
      {"/opt/トークン/helper 日本語", {"/opt/トークン/helper", "日本語"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const auto words = SplitShellWords(c.line);
    // An empty line must give an empty list rather than no value, which is kept for lines that
    // cannot be split.
    ASSERT_TRUE(words.has_value()) << c.line;
    EXPECT_EQ(*words, c.words) << c.line;
  }
}

TEST(CommandWordsTest, AnOpenQuoteOrATrailingBackslashIsRefused) {
  // In the last line the single quote stands inside the open double quote and is plain text.
  for (const char* line : {"helper 'open", "helper \"open", "helper \\", "a\"b'c"}) {
    EXPECT_FALSE(SplitShellWords(line).has_value()) << line;
  }
}

}  // namespace
}  // namespace tovi
