/*
 * Checks the rules that mark a mail for forced deletion. Each rule names a field and a text to
 * look for in it; EvaluateForcedDeletion tries the rules on a DeletionCandidate and adds matches
 * to a ForcedDeletionRecord, which empties itself when full. The texts are Shift_JIS, so matches
 * must respect character boundaries.
 */
#include "text/forced_deletion.h"

#include <gtest/gtest.h>

#include "text/sjis_literal.h"

namespace tovi {
namespace {

ForcedDeletionRule Rule(const char* field, const char* condition) {
  return {Sjis(field), Sjis(condition), ""};
}

TEST(ForcedDeletionTest, RulesTestTheirFieldAsACaseSensitiveSubstring) {
  const std::string address = "ads@shop.example";
  const std::string subject = Sjis("【特売広告のお知らせ】");
  const std::string name = Sjis("ショップ");
  DeletionCandidate mail{address, subject, name};
  struct Case {
    ForcedDeletionRule rule;
    bool matches;
  } cases[] = {
      {Rule("件名", "広告"), true},
      {Rule("件名", "こうこく"), false},
      {Rule("メールアドレス", "shop.example"), true},
      {Rule("メールアドレス", "SHOP"), false},  // letter case counts
      {Rule("差出人", "ショップ"), true},
      {Rule("差出人", "広告"), false},  // the field named is the one tested
      {Rule("", "広告"), false},        // no judging field chosen
      {Rule("件名", ""), false},
  };
  for (const Case& c : cases) EXPECT_EQ(RuleMatches(c.rule, mail), c.matches);
  // "ー" is 0x81 0x5B: "[" inside it is no match.
  const std::string tricky = Sjis("ー");
  EXPECT_FALSE(RuleMatches({Sjis("件名"), "[", ""}, {address, tricky, name}));
}

TEST(ForcedDeletionTest, EveryMatchingRuleIsRecorded) {
  const std::string subject = Sjis("広告");
  const std::string name = Sjis("店");
  DeletionCandidate mail{"a@b", subject, name};
  std::vector<ForcedDeletionRule> rules = {Rule("件名", "広告"), Rule("差出人", "無関係"),
                                           Rule("メールアドレス", "@")};
  ForcedDeletionRecord record;
  EXPECT_TRUE(EvaluateForcedDeletion(rules, mail, record));
  // The first and third rules match, and each adds its own name and subject pair, so one mail
  // appears twice.
  EXPECT_EQ(record.lines(), (std::vector<std::string>{name, subject, name, subject}));
  EXPECT_FALSE(EvaluateForcedDeletion({Rule("差出人", "無関係")}, mail, record));
  EXPECT_EQ(record.lines().size(), 4u);
}

TEST(ForcedDeletionTest, TheFiftyFirstRecordedMailClearsTheRecord) {
  ForcedDeletionRecord record;
  for (int i = 0; i < 50; ++i) record.Add("n", "s");
  EXPECT_EQ(record.lines().size(), 100u);
  // Fifty mails fill 100 lines, two each. The next one leaves only the notice and is not recorded
  // itself; the mail after it brings the count to 1 + 2 = 3.
  record.Add("n", "s");
  EXPECT_EQ(record.lines(),
            (std::vector<std::string>{Sjis("100件を超えたので一度クリアされました")}));
  record.Add("n", "s");
  EXPECT_EQ(record.lines().size(), 3u);
}

TEST(ForcedDeletionTest, DroppedMailBlock) {
  const std::string name = Sjis("店");
  const std::string subject = Sjis("広告");
  EXPECT_EQ(DroppedMailText({"a@b", subject, name}),
            Sjis("強制削除対象\r　【送信者】店\r　【メールアドレス】a@b\r　【件名】広告\r"));
}

TEST(ForcedDeletionTest, RuleEditorAndDeletion) {
  EXPECT_EQ(CheckRuleCondition(""), Sjis("条件に使用される文字を入力してください"));
  EXPECT_EQ(CheckRuleCondition("x"), std::nullopt);
  std::vector<ForcedDeletionRule> rules;
  for (const char* c : {"a", "b", "c", "d"}) rules.push_back(Rule("件名", c));
  // The indexes refer to the list before any deletion and may come in any order. 3 and 1 take out
  // "d" and "b", and 7 is out of range and ignored.
  DeleteRules(rules, {3, 1, 7});
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].condition, "a");
  EXPECT_EQ(rules[1].condition, "c");
}

}  // namespace
}  // namespace tovi
