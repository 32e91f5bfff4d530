#pragma once
// Forced deletion: rules that drop unwanted mail (advertising, known senders) before it reaches
// the phone. A rule matches when the field it names contains its condition; every matching rule
// is recorded in the deletion record that scripts read as ForceDeletedList.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovi {

// One row of the rule list, in list order. Texts are Shift_JIS.
struct ForcedDeletionRule {
  std::string field;      // judging field: "メールアドレス", "件名" or "差出人"
  std::string condition;  // must occur in the field; never empty once confirmed
  std::string memo;       // shown only

  bool operator==(const ForcedDeletionRule&) const = default;
};

// The mail fields a rule can test (Shift_JIS).
struct DeletionCandidate {
  std::string_view sender_address;  // "メールアドレス"
  std::string_view subject;         // "件名"
  std::string_view sender_name;     // "差出人"
};

// The value `rule` tests: nullopt for a judging field that is none of the three (a rule
// confirmed with no choice selected), which then never matches.
std::optional<std::string_view> TestedValue(const ForcedDeletionRule& rule,
                                            const DeletionCandidate& mail);

// Case counts; a match never starts inside a double-byte character. An empty condition never
// matches.
bool RuleMatches(const ForcedDeletionRule& rule, const DeletionCandidate& mail);

// The deletion record: two lines (sender name, subject) per match; more than kLimit lines
// are cleared down to the single notice line "100件を超えたので一度クリアされました".
class ForcedDeletionRecord {
 public:
  static constexpr std::size_t kLimit = 100;

  void Add(std::string_view sender_name, std::string_view subject);
  const std::vector<std::string>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

// Tests every rule in order, recording each match; true when at least one matched.
bool EvaluateForcedDeletion(const std::vector<ForcedDeletionRule>& rules,
                            const DeletionCandidate& mail, ForcedDeletionRecord& record);

// The monitor text when a mail is dropped: "強制削除対象" and the sender name, address and
// subject lines, each followed by a carriage return.
std::string DroppedMailText(const DeletionCandidate& mail);

// The rule editor's "OK": the message to show and keep the editor open, or nullopt when the
// rule may be saved.
std::optional<std::string> CheckRuleCondition(std::string_view condition);

// The rule dialog's "削除": removes the rows whose indexes are listed (in any order, not
// necessarily next to each other); indexes outside the list are ignored.
void DeleteRules(std::vector<ForcedDeletionRule>& rules, const std::vector<int>& selected);

// The judging-field texts of the three choices; a new rule starts with the address.
std::string_view JudgingFieldAddress();  // "メールアドレス"
std::string_view JudgingFieldSubject();  // "件名"
std::string_view JudgingFieldSender();   // "差出人"

}  // namespace tovi
