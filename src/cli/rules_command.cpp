// `tovi rules list|add|remove`: the forced-deletion rules without a window, with the rule
// editor's checks, kept in the same "DelList.FRM" the window writes.

#include <algorithm>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/headless_runtime.h"
#include "settings/forced_deletion_store.h"
#include "text/forced_deletion.h"
#include "text/lenient_number.h"

namespace tovi::cli {
namespace {

// Thrown as the message of a UsageError, so it appears after "error: " and the exit code is 2.
constexpr const char* kUsage =
    "usage: tovi rules list | tovi rules add --address TEXT|--subject TEXT|--sender TEXT "
    "[--memo MEMO] | tovi rules remove N...";

// One table serves all three subcommands, so the parser accepts these options for each of them.
// List and Remove refuse them afterwards with an empty list of allowed options.
constexpr OptionInfo kRulesOptions[] = {
    {.name = "address", .value_name = "TEXT", .help = "add: delete mail whose address holds TEXT"},
    {.name = "subject", .value_name = "TEXT", .help = "add: delete mail whose subject holds TEXT"},
    {.name = "sender",
     .value_name = "TEXT",
     .help = "add: delete mail whose sender name holds TEXT"},
    {.name = "memo", .value_name = "MEMO", .help = "add: a note kept beside the rule"},
};

// The two expected words are "rules" and "list". Nothing is saved here, unlike in Add and Remove.
int List(CommandLine& command_line, Tovi& tovi) {
  if (command_line.words().size() != 2) throw UsageError(kUsage);
  command_line.RefuseOptionsOutside({}, "rules list");
  tovi.OpenSettingsForTool(false);
  std::size_t number = 0;
  for (const ForcedDeletionRule& rule : RulesFromList(tovi.settings().deletion_rules())) {
    // The number is the rule's place in the list, counted from 1, and is what Remove expects. It
    // is not stored, so removing rule 1 turns rule 2 into rule 1.
    command_line.PrintLine(std::to_string(++number) + "\t" + rule.field + "\t" + rule.condition +
                           "\t" + rule.memo);
  }
  return 0;
}

// Turns the options into one rule and insists on exactly one of the three fields.
ForcedDeletionRule RuleFromOptions(const CommandLine& command_line) {
  const std::pair<const char*, std::string_view> kFields[] = {
      {"address", JudgingFieldAddress()},
      {"subject", JudgingFieldSubject()},
      {"sender", JudgingFieldSender()},
  };
  std::optional<ForcedDeletionRule> rule;
  for (const auto& [option, field] : kFields) {
    std::optional<std::string> text = command_line.option(option);
    if (!text) continue;
    // The loop goes on after a match to catch a second one: with --address and --sender, the
    // address fills the rule and the sender then ends here.
    if (rule) throw UsageError("give one of --address, --subject and --sender");
    // Condition and memo are converted to the internal encoding before they are checked or stored.
    // A missing memo becomes an empty one.
    rule =
        ForcedDeletionRule{.field = std::string(field),
                           .condition = command_line.Internal(*text),
                           .memo = command_line.Internal(command_line.option("memo").value_or(""))};
  }
  if (!rule) throw UsageError("give one of --address, --subject and --sender");
  return *rule;
}

int Add(CommandLine& command_line, Tovi& tovi) {
  if (command_line.words().size() != 2) throw UsageError(kUsage);
  const ForcedDeletionRule rule = RuleFromOptions(command_line);
  // The condition is checked before the settings are opened, so a refused rule leaves them
  // untouched. The refusal text becomes the error message, with exit code 1.
  if (std::optional<std::string> refusal = CheckRuleCondition(rule.condition)) {
    throw WorkError(*refusal);
  }
  OpenSettingsForChange(tovi, "changing rules");
  // The rules are edited as a copy: read from the stored list, changed, written back by StoreRules
  // and then saved. Without the last two steps the change would be lost. The new rule goes to the
  // end, so existing numbers stay the same.
  std::vector<ForcedDeletionRule> rules = RulesFromList(tovi.settings().deletion_rules());
  rules.push_back(rule);
  StoreRules(tovi.settings().deletion_rules(), rules);
  SaveChangedSettings(tovi);
  return 0;
}

// Needs at least one number after "rules remove". The numbers all refer to the list as it was
// before this call, so `rules remove 1 3` means the first and third rule as listed.
int Remove(CommandLine& command_line, Tovi& tovi) {
  const auto& words = command_line.words();
  if (words.size() < 3) throw UsageError(kUsage);
  command_line.RefuseOptionsOutside({}, "rules remove");
  OpenSettingsForChange(tovi, "changing rules");
  std::vector<ForcedDeletionRule> rules = RulesFromList(tovi.settings().deletion_rules());
  std::vector<int> selected;
  // Every number is checked before anything is deleted, so one bad number among several leaves the
  // whole list as it was.
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::optional<int> number = ParseInt(words[i]);
    if (!number) throw UsageError("N must be a rule's number");
    // Testing for less than 1 first keeps zero and negative numbers away from the unsigned cast.
    // With 3 rules, 1 to 3 pass.
    if (*number < 1 || static_cast<std::size_t>(*number) > rules.size()) {
      throw WorkError("there is no rule " + std::to_string(*number) + " (the list has " +
                      std::to_string(rules.size()) + ")");
    }
    // From the listed number to the vector index: rule 3 is index 2.
    selected.push_back(*number - 1);
  }
  DeleteRules(rules, selected);
  StoreRules(tovi.settings().deletion_rules(), rules);
  SaveChangedSettings(tovi);
  return 0;
}

}  // namespace

OptionTable RulesOptions() { return kRulesOptions; }

// Parsing and the word count come before the runtime is created, so those mistakes are reported
// without starting it. The runtime must be created before tovi() is handed on, and it lives until
// the subcommand has returned.
int RunRulesCommand(CommandLine& command_line) {
  command_line.Parse(RulesOptions());
  const auto& words = command_line.words();
  if (words.size() < 2) throw UsageError(kUsage);
  HeadlessRuntime runtime(command_line);
  runtime.Create();
  if (words[1] == "list") return List(command_line, runtime.tovi());
  if (words[1] == "add") return Add(command_line, runtime.tovi());
  if (words[1] == "remove") return Remove(command_line, runtime.tovi());
  throw UsageError(kUsage);
}

}  // namespace tovi::cli
