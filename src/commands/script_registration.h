#pragma once
// Registering script files: copying them into the "Script" folder, the registration run that
// fills their rows, the setup that rebuilds the list from the folder, and the properties
// dialog's logic. The windows and the command line only call these.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/script_dialogs.h"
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

  // "プロパティ" of the named row: the properties run on its registered file. nullopt when the
  // row is gone or the file or the run failed (reported in red, with a box).
  std::optional<ScriptProperties> OpenProperties(std::string_view name);
  // The properties dialog's "OK": the row of that name takes the dialog's start condition, time,
  // days and option; the rest of it (its check mark above all) stays as the list holds it now.
  // False when the row has left the list meanwhile.
  bool ApplyProperties(const ScriptProperties& properties);
  // "ソース表示": the registered file of the named row as it is stored (Shift_JIS); nullopt
  // (reported) when it cannot be read.
  std::optional<std::string> RegisteredSource(std::string_view name);

  ScriptRegistry& registry() { return registry_; }

  // Off (--sjis): a user's file is stored as it is, even when it reads as UTF-8.
  void set_convert_utf8(bool on) { convert_utf8_ = on; }

 private:
  bool RegisterOne(const std::filesystem::path& path, bool automatic, bool quiet);
  // The script name of a user's file: a UTF-8 name becomes the Shift_JIS name the program
  // uses; nullopt (reported) when it has no Shift_JIS form.
  std::optional<std::string> ScriptNameOf(const std::filesystem::path& path);
  // Copies a user's file into the folder, as Shift_JIS.
  bool CopyIn(const std::filesystem::path& path, const std::filesystem::path& target);
  // A UTF-8 file that was put into the folder by hand becomes Shift_JIS once; the original is
  // kept beside it as NAME.KPX.utf8.
  bool ConvertInPlace(const std::filesystem::path& target);
  bool MayReplaceNewer(const std::filesystem::path& path, const std::filesystem::path& target,
                       bool quiet);
  void ReportFailure(const std::string& message);

  std::filesystem::path script_dir_;
  SettingsStore& settings_;
  Ui& ui_;
  MonitorLog& monitor_;
  SelfDescriptionRunner& runner_;
  ScriptRegistry registry_;
  bool convert_utf8_ = true;
  bool converting_folder_ = false;  // SetupScripts converts the files already in the folder
};

// The name of a path for messages: a UTF-8 path reads as Shift_JIS in the monitor.
std::string PathForMessage(const std::filesystem::path& path);

// One red monitor line per line of `file` in which a character had no Shift_JIS form: a script
// whose literal changed may act differently.
void ReportReplacedCharacters(MonitorLog& monitor, std::string_view file,
                              const std::vector<std::size_t>& lines);

}  // namespace tovi
