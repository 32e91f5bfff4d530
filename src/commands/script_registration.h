#pragma once
// Registering script files: copying them into the "Script" folder, the registration run that
// fills their rows, the setup that rebuilds the list from the folder, and the properties
// dialog's logic. The windows and the command line only call these.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/script_registry.h"
#include "commands/self_description.h"
#include "model/relay_parts.h"
#include "platform/ui.h"
#include "settings/monitor_log.h"
#include "settings/settings_store.h"

namespace tovi {

class ScriptRegistration : public ScriptRegistrar {
 public:
  ScriptRegistration(std::filesystem::path script_dir, SettingsStore& settings, Ui& ui,
                     MonitorLog& monitor, SelfDescriptionRunner& runner);

  // Registers the files in order. `automatic`: the enabled mark follows the setting for
  // automatically registered scripts. `quiet`: a newer registered copy is replaced without
  // asking. Returns false when a file could not be registered; the files after it are left.
  bool RegisterFiles(const std::vector<std::filesystem::path>& files, bool automatic, bool quiet);
  // Empties the list and registers every "*.KPX" of the "Script" folder, in name order.
  // `announce` shows "KPX(フィルター用言語)をセットアップしました" afterwards.
  bool SetupScripts(bool announce);

  // ScriptRegistrar, for the program's start-up and the updater's instructions.
  void RegisterScriptFolder() override { SetupScripts(false); }
  void RegisterBatch(const std::vector<std::filesystem::path>& files) override {
    RegisterFiles(files, true, false);
  }

  ScriptRegistry& registry() { return registry_; }

 private:
  bool RegisterOne(const std::filesystem::path& path, bool automatic, bool quiet);
  bool MayReplaceNewer(const std::filesystem::path& path, const std::filesystem::path& target,
                       bool quiet);
  void ReportFailure(const std::string& message);

  std::filesystem::path script_dir_;
  SettingsStore& settings_;
  Ui& ui_;
  MonitorLog& monitor_;
  SelfDescriptionRunner& runner_;
  ScriptRegistry registry_;
};

}  // namespace tovi
