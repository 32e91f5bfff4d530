/*
 * Runs forced deletion for the current mail and edits its rules. The rules live in the settings'
 * list control data, not in the class: each use converts the rows to rules, and each edit converts
 * the whole list back. IsForcedDeletion only tests and records; logging the drop and raising the
 * count take a separate call to ReportDropped.
 */
#include "settings/forced_deletion_store.h"

#include "text/sjis_literal.h"

namespace tovi {
namespace {

// The rule list's columns: "判定方法", "条件", "メモ".
constexpr int kColumns = 3;
constexpr int kDefaultColumnWidth = 120;

DeletionCandidate CandidateOf(const MailMessage& mail) {
  return {mail.sender_address, mail.subject, mail.sender_name};
}

}  // namespace

std::vector<ForcedDeletionRule> RulesFromList(const ListControlData& list) {
  std::vector<ForcedDeletionRule> rules;
  rules.reserve(list.rows.size());
  for (const ListRow& row : list.rows) {
    ForcedDeletionRule rule{row.caption, "", ""};
    if (row.texts.size() > 0) rule.condition = row.texts[0];
    if (row.texts.size() > 1) rule.memo = row.texts[1];
    rules.push_back(std::move(rule));
  }
  return rules;
}

void StoreRules(ListControlData& list, const std::vector<ForcedDeletionRule>& rules) {
  list.check_boxes = false;
  // Only missing columns get the default: a single stored width of 200 becomes 200, 120, 120.
  if (list.column_widths.size() < kColumns)
    list.column_widths.resize(kColumns, kDefaultColumnWidth);
  list.rows.clear();
  for (const ForcedDeletionRule& rule : rules) {
    // Must keep the order RulesFromList reads: caption, condition, memo.
    list.rows.push_back(ListRow{rule.field, false, {rule.condition, rule.memo}});
  }
}

std::vector<ForcedDeletionRule> ForcedDeletion::rules() const {
  return RulesFromList(settings_.deletion_rules());
}

void ForcedDeletion::set_rules(const std::vector<ForcedDeletionRule>& rules) {
  StoreRules(settings_.deletion_rules(), rules);
}

bool ForcedDeletion::IsForcedDeletion() {
  if (!settings_.GetBool("メールを強制削除")) return false;
  return EvaluateForcedDeletion(rules(), CandidateOf(current_.mail), record_);
}

void ForcedDeletion::ReportDropped() {
  monitor_.AddText(DroppedMailText(CandidateOf(current_.mail)), false, NaviColour::kMsg);
  monitor_.AddRow("SYS", Sjis("強制削除"));
  ++state_.mail_count_force_delete;
}

bool ForcedDeletion::ConfirmRule(Ui& ui, const ForcedDeletionRule& edited, std::optional<int> row) {
  // Checked before the list is read, so a refused condition changes nothing.
  if (std::optional<std::string> refusal = CheckRuleCondition(edited.condition)) {
    ui.ShowMessage(*refusal);
    return false;
  }
  std::vector<ForcedDeletionRule> list = rules();
  // No row means a new rule. With three rules, row 2 replaces the last one and row 3 is refused.
  if (!row) {
    list.push_back(edited);
  } else if (*row >= 0 && static_cast<std::size_t>(*row) < list.size()) {
    list[*row] = edited;
  } else {
    return false;  // the row is gone
  }
  set_rules(list);
  return true;
}

bool ForcedDeletion::DeleteSelectedRules(Ui& ui, const std::vector<int>& selected) {
  if (selected.empty()) return false;
  // Without a window nobody confirmed the deletion, so nothing is deleted.
  Choice answer = ui.Ask({.title = "",
                          .text = Sjis("削除してよろしいですか？"),
                          .choices = {Choice::kOk, Choice::kCancel},
                          .headless_answer = Choice::kCancel});
  if (answer != Choice::kOk) return false;
  // Read after the question is answered, so the deletion works on the list as it stands then.
  std::vector<ForcedDeletionRule> list = rules();
  DeleteRules(list, selected);
  set_rules(list);
  return true;
}

}  // namespace tovi
