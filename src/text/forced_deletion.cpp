/*
 * Tests a mail against the user's deletion rules and keeps a record of the hits.
 * EvaluateForcedDeletion runs each rule through RuleMatches, which picks the mail's field with
 * TestedValue and searches it for the condition. It reports the match but deletes nothing itself.
 */
#include "text/forced_deletion.h"

#include <algorithm>
#include <set>

#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {

std::string_view JudgingFieldAddress() { return Sjis("メールアドレス"); }
std::string_view JudgingFieldSubject() { return Sjis("件名"); }
std::string_view JudgingFieldSender() { return Sjis("差出人"); }

// The field is compared with the Shift_JIS labels above, so a rule naming any other field gives
// nullopt and never matches.
std::optional<std::string_view> TestedValue(const ForcedDeletionRule& rule,
                                            const DeletionCandidate& mail) {
  if (rule.field == JudgingFieldAddress()) return mail.sender_address;
  if (rule.field == JudgingFieldSubject()) return mail.subject;
  if (rule.field == JudgingFieldSender()) return mail.sender_name;
  return std::nullopt;
}

bool RuleMatches(const ForcedDeletionRule& rule, const DeletionCandidate& mail) {
  // An empty condition matches no mail, rather than being searched for as an empty string.
  if (rule.condition.empty()) return false;
  std::optional<std::string_view> value = TestedValue(rule, mail);
  return value && SjisFind(*value, rule.condition) != std::string_view::npos;
}

void ForcedDeletionRecord::Add(std::string_view sender_name, std::string_view subject) {
  lines_.emplace_back(sender_name);
  lines_.emplace_back(subject);
  // Passing the limit replaces the whole record, including the pair just added, with a single
  // notice line.
  if (lines_.size() > kLimit) lines_.assign(1, Sjis("100件を超えたので一度クリアされました"));
}

bool EvaluateForcedDeletion(const std::vector<ForcedDeletionRule>& rules,
                            const DeletionCandidate& mail, ForcedDeletionRecord& record) {
  bool matched = false;
  // The loop does not stop at the first hit, so a mail matching two rules is recorded twice.
  for (const ForcedDeletionRule& rule : rules) {
    if (!RuleMatches(rule, mail)) continue;
    record.Add(mail.sender_name, mail.subject);
    matched = true;
  }
  return matched;
}

std::string DroppedMailText(const DeletionCandidate& mail) {
  std::string text = Sjis("強制削除対象") + "\r";
  text += Sjis("　【送信者】") + std::string(mail.sender_name) + "\r";
  text += Sjis("　【メールアドレス】") + std::string(mail.sender_address) + "\r";
  text += Sjis("　【件名】") + std::string(mail.subject) + "\r";
  return text;
}

std::optional<std::string> CheckRuleCondition(std::string_view condition) {
  if (condition.empty()) return Sjis("条件に使用される文字を入力してください");
  return std::nullopt;
}

// The selected indexes refer to positions before the deletion, so the kept rules are gathered in a
// new list instead of being erased one by one. From A, B, C, D, selecting 0, 2, 2 leaves B, D;
// repeated or out-of-range indexes do no harm.
void DeleteRules(std::vector<ForcedDeletionRule>& rules, const std::vector<int>& selected) {
  const std::set<int> doomed(selected.begin(), selected.end());
  std::vector<ForcedDeletionRule> kept;
  kept.reserve(rules.size());
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (!doomed.count(static_cast<int>(i))) kept.push_back(std::move(rules[i]));
  }
  rules = std::move(kept);
}

}  // namespace tovi
