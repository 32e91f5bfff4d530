/*
 * Runs `tovi config` as a user would and checks its exit code, its output and the settings file.
 * Each call is a process of its own, so a value set by one reaches the next through tovi.ini in
 * the test's folder, which the first call creates with the factory settings. Unknown names and
 * wrong usage end with exit code 2, while a value that its setting does not allow ends with 1.
 * Some tests also read or edit tovi.ini directly, to check its encoding, that refused input leaves
 * it unchanged, and how a relay run reports bad values.
 */
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "text/code_page.h"

namespace tovi {
namespace {

class ConfigCommandTest : public ::testing::Test, public testing::CliFixture {};

TEST_F(ConfigCommandTest, AFreshFolderListsTheFactorySettings) {
  auto listed = Tovi({"config", "list"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  // The line break in the searched text pins the whole value: 3510 would not match. The list
  // further down is searched without one, as more strings may follow "##".
  EXPECT_NE(listed.out.find("最大文字数 = 351\n"), std::string::npos);
  EXPECT_NE(listed.out.find("Tovi起動文字 = ,\n"), std::string::npos);
  EXPECT_NE(listed.out.find("POPパスワード = (empty)\n"), std::string::npos);
  EXPECT_NE(listed.out.find("繰り返し文字列の削除リスト = --, ##"), std::string::npos);
}

TEST_F(ConfigCommandTest, EveryValueTypeRoundTripsWithJapaneseNamesAndValues) {
  // Values come back in one normal form: "off" reads as "false" and "TRUE" as "true". The list
  // loses its final line break, so that get prints exactly one after the last row.
  struct Case {
    std::string key, value, expected;
  } cases[] = {
      {"携帯電話のメールアドレス", "携帯＠例.jp", "携帯＠例.jp"},
      {"メールの削除", "off", "false"},
      {"重要なメールとして送信する", "TRUE", "true"},
      {"連続送信時のディレイ", "7", "7"},
      {"繰り返し文字列の削除リスト", "■■\n表示\n", "■■\n表示"},
  };
  // Every value is set before the first is read back, so a later set that disturbed an earlier key
  // would show.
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
  // The literal here is UTF-8, so finding it would mean that the value was written without
  // conversion.
  EXPECT_EQ(file.find("携帯"), std::string::npos);
}

TEST_F(ConfigCommandTest, APasswordIsReadFromStdinAndNeverShownOrStoredInClear) {
  // Without a VALUE argument the password is taken from standard input.
  auto set = Tovi({"config", "set", "POPパスワード"}, "hunter2-秘密\n");
  ASSERT_EQ(set.exit_code, 0) << set.err;
  // get and list show a placeholder, (set) or (empty), in place of the password.
  EXPECT_EQ(Tovi({"config", "get", "POPパスワード"}).out, "(set)\n");
  auto listed = Tovi({"config", "list"});
  EXPECT_EQ(listed.out.find("hunter2"), std::string::npos);
  EXPECT_NE(listed.out.find("POPパスワード = (set)"), std::string::npos);
  const std::string file = testing::ReadFile(home() / "tovi.ini");
  EXPECT_EQ(file.find("hunter2"), std::string::npos);
  EXPECT_EQ(file.find("aHVudGVyM"), std::string::npos);  // nor in the older Base64 form
  // A password given as an argument counts as wrong usage, hence 2 and not the 1 of a refused
  // value.
  auto refused = Tovi({"config", "set", "POPパスワード", "on-the-command-line"});
  EXPECT_EQ(refused.exit_code, 2);
}

TEST_F(ConfigCommandTest, BadInputIsAUsageErrorNamingIt) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"config", "get", "存在しないキー"}, "error: [' 存在しないキー '] is invalid.\n"},
      {{"config", "frobnicate"},
       "error: usage: tovi config list [--changed]|get KEY|set KEY VALUE|describe KEY\n"},
      {{"nonsense"}, "error: unknown command nonsense\n"},
  };
  for (const auto& c : cases) {
    auto result = Tovi(c.args);
    EXPECT_EQ(result.exit_code, 2) << c.args.back();
    // Guards the subtraction below: with a shorter err the unsigned difference would wrap round
    // and substr() would throw std::out_of_range. Only the end of err is compared, so other text
    // may come before the message.
    ASSERT_GE(result.err.size(), c.message.size());
    EXPECT_EQ(result.err.substr(result.err.size() - c.message.size()), c.message);
  }
}

TEST_F(ConfigCommandTest, AValueOutsideItsTypeRangeOrChoicesIsRefusedAndNothingChanges) {
  // Makes the program create tovi.ini, so that there is a file to compare with afterwards.
  ASSERT_EQ(Tovi({"config", "list"}).exit_code, 0);
  const std::string before = testing::ReadFile(home() / "tovi.ini");
  const std::string port = "give a port from 1 to 65535, or 標準";
  const std::string security = "give one of \"none\", \"starttls\", \"tls\"";
  // Numbers are tried just outside their limits: 0 and 51 for a range of 1 to 50, 0.09 and 60.5
  // for 0.1 to 60. 2.5 lies inside the range but is not whole. Choices must match in case too, so
  // "TLS" is refused where "tls" is allowed, unlike true and false, which also take "TRUE".
  struct Case {
    std::string key, value, allowed;
  } cases[] = {
      {"POP-PORT", "abc", port},
      {"POP-PORT", "0", port},
      {"SMTP-PORT", "65536", port},
      {"SendBeforeReadPort", "-1", port},
      {"最大分割数", "0", "give a whole number from 1 to 50"},
      {"最大分割数", "51", "give a whole number from 1 to 50"},
      {"最大分割数", "500", "give a whole number from 1 to 50"},
      {"最大分割数", "-5", "give a whole number from 1 to 50"},
      {"最大分割数", "2.5", "give a whole number from 1 to 50"},
      {"動作間隔", "0", "give a number from 0.1 to 60"},
      {"動作間隔", "0.09", "give a number from 0.1 to 60"},
      {"動作間隔", "60.5", "give a number from 0.1 to 60"},
      {"動作間隔", "ten", "give a number from 0.1 to 60"},
      {"連続送信時のディレイ", "-7", "give a whole number from 0 to 60"},
      {"連続送信時のディレイ", "ten", "give a whole number from 0 to 60"},
      {"携帯電話の会社", "SoftBank",
       "give one of \"J-PHONE\", \"TUKA\", \"i-mode\", \"ASTEL\", \"AU\", \"Docomo PHS\", "
       "\"H''\", \"その他\""},
      {"改行文字", "消す",
       "give one of \"削除する\", \"■に置換え\", \"|に置換え\", \".に置換え\", "
       "\"◆に置換え\""},
      {"POP-Security", "ssl", security},
      {"SMTP-Security", "TLS", security},
      {"メールの削除", "perhaps", "give true or false"},
      {"FormTop", "top", "give a whole number"},
      {"ReceiveProtocol", "pop", "give one of \"pop3\", \"imap\""},
      {"IMAP-Folder", " ", "give any text but an empty one"},
      {"IMAP-Idle", "sometimes", "give true or false"},
      {"OAuthTokenCommand", "helper --account 'me",
       "give a program and its arguments, with every quotation mark closed (or nothing)"},
  };
  for (const auto& c : cases) {
    auto result = Tovi({"config", "set", c.key, c.value});
    EXPECT_EQ(result.exit_code, 1) << c.key << " " << c.value;
    // The whole error output is compared: the key, the value in quotes and what would be allowed.
    EXPECT_EQ(result.err,
              "error: " + c.key + ": \"" + c.value + "\" is not allowed; " + c.allowed + "\n");
  }
  // One comparison after all cases is enough, since any refused value that was written would still
  // show here.
  EXPECT_EQ(testing::ReadFile(home() / "tovi.ini"), before);
}

TEST_F(ConfigCommandTest, EveryLimitAndChoiceIsAccepted) {
  // The counterpart of the refused values: both ends of a range belong to it, so 1 and 65535, 1
  // and 50, 0.1 and 60 must all pass. "no" and "on" are further spellings of false and true.
  struct Case {
    std::string key, value;
  } cases[] = {
      {"POP-PORT", "1"},
      {"POP-PORT", "65535"},
      {"POP-PORT", "標準"},
      {"最大分割数", "1"},
      {"最大分割数", "50"},
      {"動作間隔", "0.1"},
      {"動作間隔", "60"},
      {"POP-Security", "tls"},
      {"SMTP-Security", "starttls"},
      {"改行文字", "◆に置換え"},
      {"メールの削除", "no"},
      {"携帯電話の会社", "その他"},
      {"ReceiveProtocol", "imap"},
      {"IMAP-Folder", "仕事/受信"},
      {"IMAP-MarkSeen", "on"},
      {"OAuthTokenCommand", "oauth2-helper --user \"taro@example.jp\" $HOME"},
      {"OAuthTokenCommand", ""},
  };
  for (const auto& c : cases) {
    auto set = Tovi({"config", "set", c.key, c.value});
    EXPECT_EQ(set.exit_code, 0) << c.key << " " << c.value << ": " << set.err;
  }
  // The last of the three POP-PORT cases must win, so their order in the table matters.
  EXPECT_EQ(Tovi({"config", "get", "POP-PORT"}).out, "標準\n");
}

TEST_F(ConfigCommandTest, ChoosingACarrierSetsItsMailSize) {
  // J-PHONE has to stay the last carrier, because the checks after the loop expect it to be the
  // stored one.
  for (const auto& [carrier, size] : std::vector<std::pair<std::string, std::string>>{
           {"AU", "1840"}, {"H''", "4840"}, {"Docomo PHS", "3000"}, {"J-PHONE", "384"}}) {
    ASSERT_EQ(Tovi({"config", "set", "携帯電話の会社", carrier}).exit_code, 0);
    EXPECT_EQ(Tovi({"config", "get", "最大文字数"}).out, size + "\n") << carrier;
  }
  // The size may then be edited by hand, as on the settings page.
  ASSERT_EQ(Tovi({"config", "set", "最大文字数", "300"}).exit_code, 0);
  // Editing the size by hand leaves the carrier as it was; the link works from carrier to size and
  // not back.
  EXPECT_EQ(Tovi({"config", "get", "携帯電話の会社"}).out, "J-PHONE\n");
  EXPECT_EQ(Tovi({"config", "get", "最大文字数"}).out, "300\n");
}

TEST_F(ConfigCommandTest, AListOfRowsIsNotSetAsText) {
  auto result = Tovi({"config", "set", "お気に入り", "x"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("お気に入り is a list of rows"), std::string::npos);
  // The refused text must not have become a row.
  EXPECT_EQ(Tovi({"favorites", "list"}).out, "");
}

TEST_F(ConfigCommandTest, AnUnknownKeySuggestsTheNearestNames) {
  // One name lacks its last character, one has two letters swapped, and two differ only in case.
  struct Case {
    std::string typed, suggested;
  } cases[] = {
      {"最大分割", "最大分割数"},
      {"POP-PROT", "POP-PORT"},
      {"pop-security", "POP-Security"},
      {"CAfile", "CAFile"},
  };
  for (const auto& c : cases) {
    auto result = Tovi({"config", "set", c.typed, "1"});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.err.find("did you mean: " + c.suggested), std::string::npos) << result.err;
    // The error still quotes the key as typed, with a space on either side inside the quotes.
    EXPECT_NE(result.err.find("error: [' " + c.typed + " '] is invalid.\n"), std::string::npos);
  }
}

TEST_F(ConfigCommandTest, DescribeGivesMeaningUnitAllowedValuesAndFactoryValue) {
  auto described = Tovi({"config", "describe", "動作間隔"});
  ASSERT_EQ(described.exit_code, 0) << described.err;
  EXPECT_NE(described.out.find("unit:     minutes\n"), std::string::npos);
  EXPECT_NE(described.out.find("allowed:  a number from 0.1 to 60\n"), std::string::npos);
  EXPECT_NE(described.out.find("factory:  10\n"), std::string::npos);
  auto caption = Tovi({"config", "describe", "メールの削除"});
  EXPECT_NE(caption.out.find("caption:  処理したメールは削除\n"), std::string::npos);
  EXPECT_NE(caption.out.find("factory:  true\n"), std::string::npos);
}

TEST_F(ConfigCommandTest, ListChangedShowsOnlyWhatDiffersFromTheFactorySettings) {
  // A fresh folder: what loading fills in (the computer's name as author) is no change.
  auto fresh = Tovi({"config", "list", "--changed"});
  ASSERT_EQ(fresh.exit_code, 0) << fresh.err;
  // Nothing at all may be printed, not even a line for a value filled in on loading.
  EXPECT_EQ(fresh.out, "");
  ASSERT_EQ(Tovi({"config", "set", "最大分割数", "5"}).exit_code, 0);
  ASSERT_EQ(Tovi({"config", "set", "POP-Security", "tls"}).exit_code, 0);
  ASSERT_EQ(Tovi({"config", "set", "KPX作者名", "山田"}).exit_code, 0);
  auto listed = Tovi({"config", "list", "--changed"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  // The settings come in the program's own order and not in the order they were set: the author
  // was set last but is listed before POP-Security.
  EXPECT_EQ(listed.out, "最大分割数 = 5\nKPX作者名 = 山田\nPOP-Security = tls\n");
}

TEST_F(ConfigCommandTest, AHandEditedBadValueIsReportedByKeyAndTheFactoryValueIsUsed) {
  // Creates tovi.ini with the factory settings, which the edits below search for.
  ASSERT_EQ(Tovi({"config", "list"}).exit_code, 0);
  std::string file = testing::ReadFile(home() / "tovi.ini");
  // The leading line break ties each key to the start of a line; a bare "3=10" could also match
  // inside an entry such as "83=10". The text with 標準 is converted first because the file is in
  // Shift_JIS.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"\n3=10", "\n3=500"}, {Utf8ToSjis("\n85=標準"), "\n85=abc"}, {"\n84=10", "\n84=0"}}) {
    auto at = file.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    file.replace(at, from.size(), to);
  }
  testing::WriteFile(home() / "tovi.ini", file);
  std::filesystem::create_directories(dir / "mailbox");
  // The exit code is left unchecked; what counts is that each of the three bad values is reported
  // on the error output.
  auto got = Tovi({"run", "--once", "--mailbox", (dir / "mailbox").string(), "--outbox",
                   (dir / "outbox").string()});
  EXPECT_NE(got.err.find("最大分割数 = \"500\" は使えない値です"), std::string::npos) << got.err;
  EXPECT_NE(got.err.find("POP-PORT = \"abc\""), std::string::npos);
  EXPECT_NE(got.err.find("動作間隔 = \"0\""), std::string::npos);
  EXPECT_NE(got.err.find("工場出荷時の値 \"10\" を使います"), std::string::npos);
}

TEST_F(ConfigCommandTest, SjisOptionTakesAndGivesRawShiftJis) {
  const std::string key = Utf8ToSjis("発信者の名前");
  // In Shift_JIS the second byte of both 表 and ソ is 0x5C, the code of the backslash, so code that
  // treats bytes as ASCII characters would damage this value.
  const std::string value = Utf8ToSjis("表示ソ");
  ASSERT_EQ(Tovi({"--sjis", "config", "set", key, value}).exit_code, 0);
  // The option is accepted after the command as well as before it, and the output is then raw
  // Shift_JIS; the next call gets the same value in UTF-8.
  EXPECT_EQ(Tovi({"config", "get", key, "--sjis"}).out, value + "\n");
  EXPECT_EQ(Tovi({"config", "get", "発信者の名前"}).out, "表示ソ\n");
}

TEST_F(ConfigCommandTest, AProgramFolderThatCannotBeCreatedFailsWithTheFolderMessage) {
  // A plain file stands where the program folder should be, so nothing can be created below it.
  testing::WriteFile(home(), "not a folder");
  auto result = Tovi({"config", "list"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("error: Scriptフォルダを作ることができません"), std::string::npos);
}

}  // namespace
}  // namespace tovi
