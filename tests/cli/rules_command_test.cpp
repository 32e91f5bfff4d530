/*
 * Checks `tovi rules` from the command line down to its effect on a relay run. Each test adds
 * rules with the real program and then looks at the listing, at the Shift_JIS list file in the
 * program folder, or at the mails a run writes. Rules are addressed by their position in the list,
 * so a removal renumbers those behind it. Refused commands are told apart by exit code: 2 for a
 * wrongly formed command, 1 for one whose content cannot be accepted.
 */
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "text/code_page.h"

namespace tovi {
namespace {

namespace fs = std::filesystem;

class RulesCommandTest : public ::testing::Test, public testing::CliFixture {};

TEST_F(RulesCommandTest, RulesAreAddedListedAndRemovedInTheWindowsListFile) {
  ASSERT_EQ(Tovi({"rules", "add", "--subject", "未承諾広告", "--memo", "広告"}).exit_code, 0);
  ASSERT_EQ(Tovi({"rules", "add", "--address", "spam@example.jp"}).exit_code, 0);
  ASSERT_EQ(Tovi({"rules", "add", "--sender", "迷惑"}).exit_code, 0);
  // The fourth column is the memo; a rule without one still ends in a tab.
  EXPECT_EQ(Tovi({"rules", "list"}).out,
            "1\t件名\t未承諾広告\t広告\n2\tメールアドレス\tspam@example.jp\t\n3\t差出人\t迷惑\t\n");
  const std::string file = testing::ReadFile(home() / "Form" / "DelList.FRM");
  EXPECT_NE(file.find(Utf8ToSjis("未承諾広告")), std::string::npos);  // Shift_JIS on disk

  // Rules 1 and 3 go, so the address rule, number 2 until now, is listed as number 1.
  ASSERT_EQ(Tovi({"rules", "remove", "3", "1"}).exit_code, 0);
  EXPECT_EQ(Tovi({"rules", "list"}).out, "1\tメールアドレス\tspam@example.jp\t\n");
}

TEST_F(RulesCommandTest, TheEditorsChecksRefuseARuleAndNothingChanges) {
  ASSERT_EQ(Tovi({"rules", "add", "--subject", "広告"}).exit_code, 0);
  // The messages are compared whole, with prefix and line end, so a second line on stderr would
  // fail the case.
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  } cases[] = {
      {{"rules", "add", "--subject", ""}, 1, "error: 条件に使用される文字を入力してください\n"},
      {{"rules", "add", "--memo", "x"},
       2,
       "error: give one of --address, --subject and --sender\n"},
      {{"rules", "add", "--subject", "a", "--sender", "b"},
       2,
       "error: give one of --address, --subject and --sender\n"},
      {{"rules", "remove", "2"}, 1, "error: there is no rule 2 (the list has 1)\n"},
      {{"rules", "remove", "one"}, 2, "error: N must be a rule's number\n"},
      {{"rules", "remove", "1", "--memo", "x"},
       2,
       "error: --memo is not an option of tovi rules remove\n"},
      {{"rules", "list", "--subject", "x"},
       2,
       "error: --subject is not an option of tovi rules list\n"},
  };
  for (const auto& c : cases) {
    auto result = Tovi(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.args.back();
    EXPECT_EQ(result.err, c.message);
  }
  // One look after all the cases is enough: a rule added or removed by any of them would show
  // here.
  EXPECT_EQ(Tovi({"rules", "list"}).out, "1\t件名\t広告\t\n");
}

TEST_F(RulesCommandTest, ARelayRunDropsTheMailARuleNames) {
  fs::create_directories(home());
  fs::copy_file(fs::path(TOVI_SOURCE_DIR) / "examples" / "tovi.ini", home() / "tovi.ini");
  fs::create_directories(dir / "mailbox");
  for (const auto& entry :
       fs::directory_iterator(fs::path(TOVI_SOURCE_DIR) / "examples" / "mail")) {
    fs::copy_file(entry.path(), dir / "mailbox" / entry.path().filename());
  }
  // The address is that of a sender among the sample mails; the other samples must still get
  // through.
  ASSERT_EQ(Tovi({"rules", "add", "--address", "yamada@example.co.jp"}).exit_code, 0);
  auto run = Tovi({"run", "--once", "--mailbox", (dir / "mailbox").string(), "--outbox",
                   (dir / "outbox").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("強制削除対象"), std::string::npos);
  std::string sent;
  for (const auto& entry : fs::directory_iterator(dir / "outbox")) {
    sent += testing::ReadFile(entry.path());
  }
  // Without this check an empty outbox would satisfy the next one.
  EXPECT_FALSE(sent.empty());
  EXPECT_EQ(sent.find("yamada@example.co.jp"), std::string::npos);
}

}  // namespace
}  // namespace tovi
