#pragma once
// The mail pipeline's first step: the script selection run on the text being relayed.

#include <string>
#include <string_view>
#include <vector>

#include "commands/script_selection.h"
#include "mail/relay_steps.h"

namespace tovi {

class SelectionMailStep : public MailScriptStep {
 public:
  explicit SelectionMailStep(ScriptSelection& selection) : selection_(selection) {}
  std::string RunMailScripts(std::string_view text, Document& document,
                             std::vector<std::string>& applied_scripts) override;

 private:
  ScriptSelection& selection_;
};

}  // namespace tovi
