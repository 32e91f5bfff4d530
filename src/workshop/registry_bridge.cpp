/*
 * Passes the distribution's requests on to the script registry and the self-description runner,
 * and hands their results back as plain names, a yes or no, or a title.
 */
#include "workshop/registry_bridge.h"

#include "text/sjis.h"

namespace tovi {

std::vector<std::string> RegistryBridge::RegisteredNames() const {
  std::vector<std::string> names;
  for (const ScriptEntry& entry : registration_.registry().Entries()) names.push_back(entry.name);
  return names;
}

bool RegistryBridge::RegisterAutomatically(const std::vector<std::filesystem::path>& files) {
  return registration_.RegisterFiles(files, /*automatic=*/true, /*quiet=*/false);
}

// A failed run is reported here, on the monitor and in a box, so a caller can stop on nullopt
// without a message of its own.
std::optional<std::string> RegistryBridge::DeclaredTitle(const std::string& script_text) {
  const DescriptionResult result = runner_.Describe(SplitLines(script_text), DescriptionRun::kSave);
  if (!result.ok) {
    monitor_.AddText(result.error, false, NaviColour::kErr);
    ui_.ShowError(result.error);
    return std::nullopt;
  }
  return result.declared.title;
}

}  // namespace tovi
