#pragma once
// The script registry and the self-description run as the distribution sees them: the
// registered names, the automatic batch registration of downloads, and the title run of an
// upload (navigation suppressed, so the script can neither load pages nor start programs).

#include "commands/script_registration.h"
#include "commands/self_description.h"
#include "platform/ui.h"
#include "settings/monitor_log.h"
#include "workshop/distribution_parts.h"

namespace tovi {

class RegistryBridge : public RegisteredScriptNames,
                       public AutomaticRegistration,
                       public ScriptTitleReader {
 public:
  RegistryBridge(ScriptRegistration& registration, SelfDescriptionRunner& runner,
                 MonitorLog& monitor, Ui& ui)
      : registration_(registration), runner_(runner), monitor_(monitor), ui_(ui) {}

  std::vector<std::string> RegisteredNames() const override;
  bool RegisterAutomatically(const std::vector<std::filesystem::path>& files) override;
  // A script error is shown as the other self-description runs show it: red, with a box.
  std::optional<std::string> DeclaredTitle(const std::string& script_text) override;

 private:
  ScriptRegistration& registration_;
  SelfDescriptionRunner& runner_;
  MonitorLog& monitor_;
  Ui& ui_;
};

}  // namespace tovi
