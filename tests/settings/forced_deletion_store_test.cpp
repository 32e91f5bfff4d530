/*
 * Follows forced deletion from the rule list, through the settings folder, to the report on the
 * monitor. The fixture holds one mail, and the rules are matched against its address, sender name
 * and subject. IsForcedDeletion fills the record and ReportDropped then reports the drop and
 * counts the mail, so they are called in that order. The dialog test edits the same rule list
 * through the UI.
 */
#include "settings/forced_deletion_store.h"

#include <gtest/gtest.h>

#include "support/folder_fixture.h"

namespace tovi {
namespace {

class ForcedDeletionStoreTest : public ::testing::Test, public testing::FolderFixture {
 protected:
  ForcedDeletionStoreTest()
      : monitor(ui, loop), store(ui, secrets, monitor), deletion(store, current, monitor, state) {
    current.mail.sender_address = "news@shop.example";
    current.mail.sender_name = Sjis("ショップ");
    current.mail.subject = Sjis("今週の広告");
  }

  ForcedDeletionRule Rule(const char* field, const char* condition, const char* memo = "") {
    return {Sjis(field), Sjis(condition), Sjis(memo)};
  }

  // The order of these members matters: store is built with monitor, and deletion with the four
  // above it, so deletion comes last.
  MonitorLog monitor;
  SettingsStore store;
  CurrentItem current;
  RelayState state;
  ForcedDeletion deletion;
};

TEST_F(ForcedDeletionStoreTest, RulesPersistInDelListThroughTheSettings) {
  ASSERT_TRUE(store.LoadSettings(folder));
  deletion.set_rules({Rule("件名", "広告", "宣伝"), Rule("差出人", "店")});
  ASSERT_TRUE(store.SaveSettings(folder));
  // A second store has nothing in memory, so the rules it returns can only have come from the
  // folder.
  SettingsStore reloaded(ui, secrets, monitor);
  ASSERT_TRUE(reloaded.LoadSettings(folder));
  EXPECT_EQ(RulesFromList(reloaded.deletion_rules()),
            (std::vector<ForcedDeletionRule>{Rule("件名", "広告", "宣伝"), Rule("差出人", "店")}));
  EXPECT_NE(testing::ReadFile(folder.form_dir() / "DelList.FRM").find(Sjis("広告")),
            std::string::npos);
}

TEST_F(ForcedDeletionStoreTest, MatchingMailIsRecordedAndTheDropReported) {
  store.SetBool("メールを強制削除", true);
  deletion.set_rules(
      {Rule("件名", "広告"), Rule("メールアドレス", "shop"), Rule("件名", "無関係")});
  EXPECT_TRUE(deletion.IsForcedDeletion());
  EXPECT_EQ(deletion.record().lines().size(), 4u);  // two rules matched
  deletion.ReportDropped();
  // The count is per mail: two matching rules still add one.
  EXPECT_EQ(state.mail_count_force_delete, 1);
  EXPECT_TRUE(testing::MonitorHas(monitor, "強制削除対象", NaviColour::kMsg, true));
  EXPECT_TRUE(testing::MonitorHas(monitor, "　【件名】今週の広告"));
  ASSERT_FALSE(monitor.rows().empty());
  EXPECT_EQ(monitor.rows().back().action, "SYS");
  EXPECT_EQ(monitor.rows().back().content, Sjis("強制削除"));
}

TEST_F(ForcedDeletionStoreTest, SwitchedOffNothingIsEvaluatedOrRecorded) {
  store.SetBool("メールを強制削除", false);
  // This rule would match the fixture's subject, so the switch alone explains the empty record.
  deletion.set_rules({Rule("件名", "広告")});
  EXPECT_FALSE(deletion.IsForcedDeletion());
  EXPECT_TRUE(deletion.record().lines().empty());
}

TEST_F(ForcedDeletionStoreTest, RuleDialogConfirmsAndDeletes) {
  EXPECT_FALSE(deletion.ConfirmRule(ui, Rule("件名", ""), std::nullopt));
  EXPECT_TRUE(Logged("条件に使用される文字を入力してください"));
  EXPECT_TRUE(deletion.rules().empty());
  for (const char* c : {"a", "b", "c", "d"}) {
    ASSERT_TRUE(deletion.ConfirmRule(ui, Rule("件名", c), std::nullopt));
  }
  // With an index the rule replaces that row, so 1 overwrites "b"; without one it is appended.
  // Index 9 is past the four rules and is refused.
  ASSERT_TRUE(deletion.ConfirmRule(ui, Rule("差出人", "B", "m"), 1));
  EXPECT_EQ(deletion.rules()[1], Rule("差出人", "B", "m"));
  EXPECT_FALSE(deletion.ConfirmRule(ui, Rule("差出人", "x"), 9));
  // Without a window nobody confirms "削除してよろしいですか？": nothing goes.
  EXPECT_FALSE(deletion.DeleteSelectedRules(ui, {0, 2}));
  EXPECT_EQ(deletion.rules().size(), 4u);
  ui.set_affirmative(true);
  // Both indexes refer to the list before the deletion: a, B, c, d loses a and c. Applying 2 after
  // 0 had gone would take d instead.
  EXPECT_TRUE(deletion.DeleteSelectedRules(ui, {0, 2}));
  EXPECT_EQ(deletion.rules(),
            (std::vector<ForcedDeletionRule>{Rule("差出人", "B", "m"), Rule("件名", "d")}));
  EXPECT_FALSE(deletion.DeleteSelectedRules(ui, {}));
}

}  // namespace
}  // namespace tovi
