// `tovi scripts list|register FILE...|setup|show NAME|set NAME|enable NAME|disable NAME|
// remove NAME`: the script registration page and its properties dialog without a window. Files a
// user wrote in UTF-8 are stored in "Script" as Shift_JIS, the form the relay and the distribution
// server share; --sjis stores them as they are.

#include <filesystem>

#include "assembly/relay_assembly.h"
#include "cli/commands.h"
#include "cli/headless_runtime.h"
#include "cli/interrupt_watch.h"
#include "cli/schedule_options.h"
#include "commands/properties_request.h"
#include "commands/relay_scripts.h"
#include "platform/files.h"
#include "text/user_text.h"

namespace tovi::cli {
namespace {

constexpr const char* kUsage =
    "usage: tovi scripts list | register FILE... [--yes] | setup | show NAME | "
    "set NAME [--start S] [--time HH:MM] [--days D] [--option TEXT] | enable NAME | "
    "disable NAME | remove NAME";

// The script machinery on the program's own settings, as the registration page uses it.
class ScriptsTool {
 public:
  // The registration converts UTF-8 files unless --sjis was given. This is set once here, so
  // Register and Setup treat their files alike.
  ScriptsTool(Tovi& tovi, const CommandLine& command_line)
      : scripts_(RelayScriptsFrame{tovi.relay_context(), ScriptResourcesOf(tovi)}) {
    scripts_.registration().set_convert_utf8(!command_line.sjis());
  }
  ScriptRegistration& registration() { return scripts_.registration(); }
  ScriptSelection& selection() { return scripts_.selection(); }

 private:
  RelayScripts scripts_;
};

int List(CommandLine& command_line, Tovi& tovi) {
  tovi.OpenSettingsForTool(false);
  for (const ScriptEntry& entry : ScriptRegistry(tovi.settings()).Entries()) {
    // Nine tab-separated fields per script. An empty field still gets its tab, so the columns keep
    // their places: a script without a time has two tabs in a row there.
    command_line.PrintLine(std::string(entry.enabled ? "on" : "off") + "\t" + entry.name + "\t" +
                           entry.start_condition + "\t" + entry.time + "\t" + entry.command + "\t" +
                           entry.option + "\t" + entry.days + "\t" + entry.category + "\t" +
                           entry.description);
  }
  return 0;
}

int Register(CommandLine& command_line, HeadlessRuntime& runtime) {
  const auto& words = command_line.words();
  if (words.size() < 3) throw UsageError(kUsage);
  std::vector<std::filesystem::path> files;
  // Every path is checked before the settings are opened or a file is registered, so a wrong name
  // in third place refuses the call with the first two files still unregistered.
  for (std::size_t i = 2; i < words.size(); ++i) {
    if (!std::filesystem::is_regular_file(words[i])) {
      throw UsageError("cannot read the script file " + words[i]);
    }
    files.emplace_back(words[i]);
  }
  Tovi& tovi = runtime.tovi();
  OpenSettingsForChange(tovi, "changing scripts");
  // The conversions of UTF-8 files are said on the monitor.
  runtime.ShowMonitor();
  if (command_line.flag("yes")) runtime.ui().set_affirmative(true);
  ScriptsTool tool(tovi, command_line);
  InterruptWatch interrupt(tovi);
  // The result is kept instead of being acted on at once: a throw here would skip the save below.
  const bool all = tool.registration().RegisterFiles(files, false, false);
  // What was registered before a failing file stays registered, as in the window.
  SaveChangedSettings(tovi);
  // Asked before `all`, so that a stopped run is reported as interrupted even when the
  // registration also came back false.
  if (interrupt.interrupted()) throw WorkError("interrupted; the files before it stay registered");
  if (!all) throw WorkError("a script could not be registered; the files after it were left");
  return 0;
}

// Works as Register does, except that SetupScripts is given no list of files. The settings are
// again saved before either error is thrown, so the scripts registered up to that point are kept.
int Setup(CommandLine& command_line, HeadlessRuntime& runtime) {
  Tovi& tovi = runtime.tovi();
  OpenSettingsForChange(tovi, "changing scripts");
  runtime.ShowMonitor();
  ScriptsTool tool(tovi, command_line);
  InterruptWatch interrupt(tovi);
  const bool all = tool.registration().SetupScripts(true);
  SaveChangedSettings(tovi);
  if (interrupt.interrupted()) throw WorkError("interrupted; the files before it stay registered");
  if (!all) throw WorkError("a script could not be registered; the files after it were left");
  return 0;
}

// The registered file as the user reads it: UTF-8 unless --sjis.
int Show(CommandLine& command_line, Tovi& tovi) {
  if (command_line.words().size() != 3) throw UsageError(kUsage);
  tovi.OpenSettingsForTool(false);
  const std::string name = command_line.Internal(command_line.words()[2]);
  if (!ScriptRegistry(tovi.settings()).Find(name)) {
    throw WorkError("no script named " + name + " is registered");
  }
  const auto content = ReadWholeFile(tovi.folder().script_dir() / ScriptFileName(name));
  if (!content) throw WorkError("the script file of " + name + " is missing");
  // A script registered with --sjis was stored as it was, so the file may be in another code. It
  // is brought to Shift_JIS first, and Print then writes it in the code the user reads.
  command_line.Print(UserTextToSjis(*content).sjis);
  return 0;
}

// The properties dialog opened on the row: its script runs once to tell its options and the
// schedules it offers.
ScriptProperties OpenProperties(ScriptsTool& tool, const ScriptEntry& row,
                                const std::string& shown_name) {
  const std::optional<std::vector<std::string>> lines = tool.selection().LoadRegistered(row.name);
  if (!lines) throw WorkError("the script file of " + shown_name + " is missing");
  std::string error;
  std::optional<ScriptProperties> properties =
      ScriptProperties::Open(row, *lines, tool.selection(), error);
  // Open reports a failure by returning nothing and leaving its reason in `error`. That reason may
  // be empty, and the message then reads "NAME: (no message)".
  if (!properties) {
    throw WorkError(shown_name + ": " + (error.empty() ? std::string("(no message)") : error));
  }
  return *properties;
}

// The words and options are judged before the settings are opened; then the script is looked up
// and its dialog filled in, and only after that is the row replaced and saved. A throw before
// Update leaves the registered row as it was.
int Set(CommandLine& command_line, Tovi& tovi) {
  if (command_line.words().size() != 3) throw UsageError(kUsage);
  command_line.RefuseOptionsOutside({"start", "time", "days", "option"}, "scripts set");
  PropertiesRequest request{.schedule = ScheduleRequestOf(command_line)};
  if (std::optional<std::string> option = command_line.option("option")) {
    request.option = command_line.Internal(*option);
  }
  // Options that were not given stay unset in the request. A call with none of them would run the
  // script and save the settings for no change, so it is refused.
  if (request.empty())
    throw UsageError("give at least one of --start, --time, --days and --option");
  const std::string name = command_line.Internal(command_line.words()[2]);
  OpenSettingsForChange(tovi, "changing scripts");
  ScriptsTool tool(tovi, command_line);
  ScriptRegistry& registry = tool.registration().registry();
  // A position in the registry, used again by Update below, so the list must not be reordered
  // between the two.
  const auto index = registry.Find(name);
  if (!index) throw WorkError("no script named " + name + " is registered");
  ScriptProperties properties = OpenProperties(tool, registry.Entries()[*index], name);
  // FillProperties answers with the text of its refusal; an empty text means that the request was
  // accepted.
  if (std::string refusal = FillProperties(properties, request); !refusal.empty()) {
    throw WorkError(refusal);
  }
  registry.Update(*index, properties.Ok());
  SaveChangedSettings(tovi);
  return 0;
}

// RunScriptsCommand passes only enable, disable or remove as `action`. So whatever is not "remove"
// is a switch, and whatever is not "enable" turns the script off.
int ChangeRow(CommandLine& command_line, Tovi& tovi, const std::string& action) {
  if (command_line.words().size() != 3) throw UsageError(kUsage);
  const std::string name = command_line.Internal(command_line.words()[2]);
  OpenSettingsForChange(tovi, "changing scripts");
  ScriptRegistry registry(tovi.settings());
  const auto index = registry.Find(name);
  // SetEnabled works by name, but the lookup is made for it too, so that an unknown name ends in
  // an error before anything is saved.
  if (!index) throw WorkError("no script named " + name + " is registered");
  if (action == "remove") {
    registry.Remove({*index});
  } else {
    registry.SetEnabled(name, action == "enable");
  }
  SaveChangedSettings(tovi);
  return 0;
}

constexpr OptionInfo kScriptsOptions[] = {
    {.name = "yes", .help = "register: answer Yes to the questions the window would ask"},
    kStartOption,
    kTimeOption,
    kDaysOption,
    {.name = "option", .value_name = "TEXT", .help = "set: one of the options the script offers"},
};

}  // namespace

OptionTable ScriptsOptions() { return kScriptsOptions; }

int RunScriptsCommand(CommandLine& command_line) {
  command_line.Parse(ScriptsOptions());
  const auto& words = command_line.words();
  if (words.size() < 2) throw UsageError(kUsage);
  HeadlessRuntime runtime(command_line);
  runtime.Create();
  const std::string& action = words[1];
  if (action == "set") return Set(command_line, runtime.tovi());
  if (action == "register") {
    command_line.RefuseOptionsOutside({"yes"}, "scripts register");
    return Register(command_line, runtime);
  }
  // The remaining actions take none of the options in the table. `set` checks its own options and
  // was dispatched above, and `scripts show X --yes` is refused here without reaching Show.
  command_line.RefuseOptionsOutside({}, "scripts " + action);
  // An extra word after `list` or `setup` fails these tests and ends in the usage error at the
  // bottom.
  if (action == "list" && words.size() == 2) return List(command_line, runtime.tovi());
  if (action == "setup" && words.size() == 2) return Setup(command_line, runtime);
  if (action == "show") return Show(command_line, runtime.tovi());
  if (action == "enable" || action == "disable" || action == "remove") {
    return ChangeRow(command_line, runtime.tovi(), action);
  }
  throw UsageError(kUsage);
}

}  // namespace tovi::cli
