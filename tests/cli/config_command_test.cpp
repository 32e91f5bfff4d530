#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "text/code_page.h"

namespace tovi {
namespace {

class ConfigCommandTest : public ::testing::Test, public testing::CliFixture {};

TEST_F(ConfigCommandTest, AFreshFolderListsTheFactorySettings) {
  auto listed = Tovi({"config", "list"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_NE(listed.out.find("最大文字数 = 351\n"), std::string::npos);
  EXPECT_NE(listed.out.find("Tovi起動文字 = ,\n"), std::string::npos);
  EXPECT_NE(listed.out.find("POPパスワード = (empty)\n"), std::string::npos);
  EXPECT_NE(listed.out.find("繰り返し文字列の削除リスト = --, ##"), std::string::npos);
}

TEST_F(ConfigCommandTest, EveryValueTypeRoundTripsWithJapaneseNamesAndValues) {
  struct Case {
    std::string key, value, expected;
  } cases[] = {
      {"携帯電話のメールアドレス", "携帯＠例.jp", "携帯＠例.jp"},
      {"メールの削除", "off", "false"},
      {"重要なメールとして送信する", "TRUE", "true"},
      {"連続送信時のディレイ", "-7", "-7"},
      {"繰り返し文字列の削除リスト", "■■\n表示\n", "■■\n表示"},
      {"お気に入り", "ニュース\thttp://example.jp/\t通常", "ニュース\thttp://example.jp/\t通常"},
  };
  for (const auto& c : cases) {
    auto set = Tovi({"config", "set", c.key, c.value});
    ASSERT_EQ(set.exit_code, 0) << c.key << ": " << set.err;
  }
  for (const auto& c : cases) {
    auto got = Tovi({"config", "get", c.key});
    EXPECT_EQ(got.exit_code, 0) << got.err;
    EXPECT_EQ(got.out, c.expected + "\n") << c.key;
  }
  const std::string file = testing::ReadFile(home() / "tovi.ini");
  EXPECT_NE(file.find(Utf8ToSjis("17=携帯＠例.jp")), std::string::npos);  // Shift_JIS on disk
  EXPECT_EQ(file.find("携帯"), std::string::npos);
}

TEST_F(ConfigCommandTest, APasswordIsReadFromStdinAndNeverShownOrStoredInClear) {
  auto set = Tovi({"config", "set", "POPパスワード"}, "hunter2-秘密\n");
  ASSERT_EQ(set.exit_code, 0) << set.err;
  EXPECT_EQ(Tovi({"config", "get", "POPパスワード"}).out, "(set)\n");
  auto listed = Tovi({"config", "list"});
  EXPECT_EQ(listed.out.find("hunter2"), std::string::npos);
  EXPECT_NE(listed.out.find("POPパスワード = (set)"), std::string::npos);
  const std::string file = testing::ReadFile(home() / "tovi.ini");
  EXPECT_EQ(file.find("hunter2"), std::string::npos);
  EXPECT_EQ(file.find("aHVudGVyM"), std::string::npos);  // nor in the older Base64 form
  auto refused = Tovi({"config", "set", "POPパスワード", "on-the-command-line"});
  EXPECT_EQ(refused.exit_code, 2);
}

TEST_F(ConfigCommandTest, BadInputIsAUsageErrorNamingIt) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"config", "get", "存在しないキー"}, "error: [' 存在しないキー '] is invalid.\n"},
      {{"config", "set", "メールの削除", "perhaps"}, "error: expected true or false\n"},
      {{"config", "set", "連続送信時のディレイ", "ten"}, "error: expected an integer\n"},
      {{"config", "frobnicate"}, "error: usage: tovi config list|get KEY|set KEY VALUE\n"},
      {{"nonsense"}, "error: unknown command nonsense\n"},
  };
  for (const auto& c : cases) {
    auto result = Tovi(c.args);
    EXPECT_EQ(result.exit_code, 2) << c.args.back();
    ASSERT_GE(result.err.size(), c.message.size());
    EXPECT_EQ(result.err.substr(result.err.size() - c.message.size()), c.message);
  }
}

TEST_F(ConfigCommandTest, SjisOptionTakesAndGivesRawShiftJis) {
  const std::string key = Utf8ToSjis("発信者の名前");
  const std::string value = Utf8ToSjis("表示ソ");
  ASSERT_EQ(Tovi({"--sjis", "config", "set", key, value}).exit_code, 0);
  EXPECT_EQ(Tovi({"config", "get", key, "--sjis"}).out, value + "\n");
  EXPECT_EQ(Tovi({"config", "get", "発信者の名前"}).out, "表示ソ\n");
}

TEST_F(ConfigCommandTest, AProgramFolderThatCannotBeCreatedFailsWithTheFolderMessage) {
  testing::WriteFile(home(), "not a folder");
  auto result = Tovi({"config", "list"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("error: Scriptフォルダを作ることができません"), std::string::npos);
}

}  // namespace
}  // namespace tovi
