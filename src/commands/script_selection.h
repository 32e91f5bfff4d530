#pragma once
// Which registered scripts run for a text, and how one script runs: the common runner, the
// selection over the registration list for every text the relay sends, the check at start for
// a script that changes the address unconditionally, and the self-describing runs.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commands/script_registry.h"
#include "commands/self_description.h"
#include "host/script_context.h"
#include "model/current_item.h"
#include "model/relay_parts.h"
#include "settings/monitor_log.h"
#include "settings/settings_store.h"

namespace tovi {

class Document;
class ScriptHost;
namespace script {
class TPoorPascal;
}

struct ScriptSelectionParts {
  SettingsStore& settings;
  MonitorLog& monitor;
  CurrentItem& current;
  ScriptContext& context;
  Document& document;  // the Document scripts see
  script::TPoorPascal& interpreter;
  ScriptHost& host;
  std::filesystem::path script_dir;
};

class ScriptSelection : public StartScriptCheck, public SelfDescriptionRunner {
 public:
  explicit ScriptSelection(ScriptSelectionParts parts);

  // RunScript: the menu arguments rebuilt, title, memo and schedule kind cleared, then the
  // lines run. A script error is not caught here (script::ScriptError).
  void RunScript(const std::vector<std::string>& lines);

  // RunMailScripts: every enabled "通常" row in list order, up to the first row without a name,
  // on one shared Document holding `text`. The name of each script that changed the Document
  // goes to `applied` (shortened as set); every script that ran, to `ran` when given. A script
  // that fails leaves the text as it stood before it, is reported in red, and ends the
  // selection for this text.
  std::string RunMailScripts(std::string_view text, std::vector<std::string>& applied,
                             std::vector<std::string>* ran = nullptr);

  // StartScriptCheck.
  Outcome RunAtStart() override;
  // SelfDescriptionRunner: navigation suppressed (so programs never start either).
  DescriptionResult Describe(const std::vector<std::string>& lines, DescriptionRun run) override;

  // The registered script's lines; nullopt, with a red monitor line, when it cannot be read.
  std::optional<std::vector<std::string>> LoadRegistered(const std::string& name);

  // True while a script runs (and lets messages through): no other run may start.
  bool running() const override;

  // The Document scripts see (the scheduled runs start it empty and relay what it holds).
  void ClearDocument();
  std::string DocumentText() const;

 private:
  std::string AppliedName(const std::string& name) const;

  ScriptSelectionParts parts_;
  ScriptRegistry registry_;
};

}  // namespace tovi
