#pragma once
// Forced deletion as the relay runs it: the rules kept in "DelList.FRM" through the settings
// store, the test against the current mail, the deletion record (ForceDeletedList), the
// monitor entries and count of a dropped mail, and the rule dialog's decisions.

#include <optional>
#include <vector>

#include "model/current_item.h"
#include "platform/ui.h"
#include "settings/list_control_data.h"
#include "settings/monitor_log.h"
#include "settings/relay_state.h"
#include "settings/settings_store.h"
#include "text/forced_deletion.h"

namespace tovi {

// The list rows (caption: judging field; texts: condition, memo) as rules, and back. A row
// with missing columns gives empty texts.
std::vector<ForcedDeletionRule> RulesFromList(const ListControlData& list);
void StoreRules(ListControlData& list, const std::vector<ForcedDeletionRule>& rules);

class ForcedDeletion {
 public:
  ForcedDeletion(SettingsStore& settings, const CurrentItem& current, MonitorLog& monitor,
                 RelayState& state)
      : settings_(settings), current_(current), monitor_(monitor), state_(state) {}

  // IsForcedDeletion: false while "メールの強制削除を有効" is off (nothing is evaluated);
  // otherwise every rule is tested against the current mail and each match recorded.
  bool IsForcedDeletion();

  // The pipeline's drop: the "強制削除対象" block (Navi_Msg), the "SYS" "強制削除" row and
  // MailCount_ForceDelete + 1.
  void ReportDropped();

  // ForceDeletedList: read and cleared by scripts.
  const ForcedDeletionRecord& record() const { return record_; }
  ForcedDeletionRecord& record() { return record_; }

  std::vector<ForcedDeletionRule> rules() const;
  void set_rules(const std::vector<ForcedDeletionRule>& rules);

  // The rule dialog. "追加" / "プロパティ": `edited` is appended, or replaces row `row`, once
  // CheckRuleCondition accepts it; otherwise the message is shown and false returned (the
  // editor stays open). "削除": asks "削除してよろしいですか？" and deletes the selected rows on
  // OK; without a selection nothing happens.
  bool ConfirmRule(Ui& ui, const ForcedDeletionRule& edited, std::optional<int> row);
  bool DeleteSelectedRules(Ui& ui, const std::vector<int>& selected);

 private:
  SettingsStore& settings_;
  const CurrentItem& current_;
  MonitorLog& monitor_;
  RelayState& state_;
  ForcedDeletionRecord record_;
};

}  // namespace tovi
