// `tovi script run FILE`: one script on a fresh interpreter with the host library, the result
// Document on stdout, the debug output and monitor lines on stderr.

#include <csignal>
#include <memory>

#include "assembly/platform_parts.h"
#include "cli/commands.h"
#include "cli/headless_runtime.h"
#include "cli/script_host_parts.h"
#include "host/debug_output.h"
#include "host/script_context.h"
#include "host/script_host.h"
#include "model/document.h"
#include "script/poor_pascal.h"
#include "text/forced_deletion.h"
#include "text/sjis.h"
#include "web/web_reader.h"

namespace tovi::cli {
namespace {

// The loop that an interrupt from the keyboard has to reach. A signal handler is given only the
// signal number, so RunScript hands its loop over through this pointer for the time of the run;
// the pointer owns nothing.
SystemEventLoop* interrupted_loop = nullptr;

extern "C" void OnInterrupt(int) {
  // The handler does no more than call Interrupt on the loop. The running script learns of it
  // through the `stop_requested` function that RunScript gives the host.
  if (interrupted_loop != nullptr) interrupted_loop->Interrupt();
}

// Each monitor line as "[monitor] TEXT", in order with the debug lines.
class MonitorLines : public MonitorView {
 public:
  explicit MonitorLines(const CommandLine& command_line) : command_line_(command_line) {}
  void OnText(std::string_view line, NaviColour) override {
    command_line_.PrintError("[monitor] " + std::string(line));
  }
  void OnRow(std::size_t, const MonitorRow&) override {}
  void OnRowChanged(std::size_t, const MonitorRow&) override {}
  void OnTextCleared() override {}
  void OnRowsCleared() override {}

 private:
  // Held by reference, so the command line has to outlive the view.
  const CommandLine& command_line_;
};

// An absent option and one given as empty text both come back as an empty string. Where the
// difference counts, the caller asks option() itself, as SetInputs does for "menu".
std::string OptionText(const CommandLine& command_line, const std::string& name) {
  const auto value = command_line.option(name);
  return value ? command_line.Internal(*value) : std::string();
}

// The inputs go where the run reads them: the relay's values, or the workshop's debug inputs.
void SetInputs(const CommandLine& command_line, CurrentItem& current, ScriptContext& context) {
  const std::string menu = OptionText(command_line, "menu");
  // A workshop run takes the menu text whole, while the relay's form below splits it into command
  // word and option. The early return leaves the current item untouched.
  if (command_line.flag("workshop")) {
    context.workshop_run = true;
    context.workshop.sender_address = OptionText(command_line, "mail-address");
    context.workshop.sender_name = OptionText(command_line, "person-name");
    context.workshop.subject = OptionText(command_line, "subject");
    context.workshop.url = OptionText(command_line, "url");
    context.workshop.title = OptionText(command_line, "title");
    context.workshop.menu = menu;
    context.workshop.option_text = OptionText(command_line, "option");
    return;
  }
  current.mail.sender_address = OptionText(command_line, "mail-address");
  current.mail.sender_name = OptionText(command_line, "person-name");
  current.mail.subject = OptionText(command_line, "subject");
  current.web_url = OptionText(command_line, "url");
  current.web_title = OptionText(command_line, "title");
  // Without --menu the two menu switches keep the values they had, instead of being overwritten
  // with the parts of an empty text.
  if (command_line.option("menu")) {
    const MenuCall call = SplitMenuCall(menu);
    current.switches.menu_command = call.command;
    current.switches.menu_option = call.option;
  }
  context.script_option = OptionText(command_line, "option");
}

int RunScript(CommandLine& command_line) {
  if (command_line.words().size() != 3) throw UsageError("usage: tovi script run FILE");
  const std::string source_text = command_line.ReadTextFile(command_line.words()[2]);
  Document document;
  if (const auto file = command_line.option("document"))
    document.SetText(command_line.ReadTextFile(*file));

  HeadlessRuntime runtime(command_line);
  Tovi& tovi = runtime.tovi();
  tovi.OpenSettingsForTool(false);
  MonitorLines monitor_lines(command_line);
  tovi.monitor().AddView(&monitor_lines);

  ScriptContext context;
  SetInputs(command_line, tovi.current(), context);
  DebugOutput debug;
  debug.on_line = [&](const std::string& line) { command_line.PrintError(line); };
  ForcedDeletionRecord forced_deleted;
  PlatformParts platform = RealPlatformParts();
  // Stays null with --no-web, and the host is then given a null page loader.
  std::unique_ptr<web::WebReader> web_reader;
  if (!command_line.flag("no-web")) {
    web_reader =
        std::make_unique<web::WebReader>(tovi.settings(), tovi.monitor(), tovi.loop(), tovi.state(),
                                         tovi.current(), tovi.folder(), platform.page_fetcher);
  }

  script::TPoorPascal interpreter;
  ScriptHostParts parts = ScriptHostPartsOf(tovi, document, context, debug, forced_deleted);
  // The parts borrow raw pointers. `web_reader` and `platform` keep the ownership, and as they are
  // declared before the host they are destroyed after it.
  parts.page_loader = web_reader.get();
  parts.launcher = platform.launcher.get();
  parts.stop_requested = [&runtime] { return runtime.loop().interrupted(); };
  ScriptHost host(interpreter, parts);
  interpreter.Source = SplitLines(source_text);
  host.PrepareRun();

  // The pointer is set before the handler goes in, so a signal that arrives at once already finds
  // the loop.
  interrupted_loop = &runtime.loop();
  std::signal(SIGINT, OnInterrupt);
  int exit_code = 0;
  std::string error;
  // A script error becomes exit code 1 instead of being passed on, because the steps below must
  // still put the signal handling back and print the document.
  try {
    interpreter.Run();
  } catch (const script::ScriptError& failure) {
    exit_code = 1;
    error = failure.what();
  }
  // The setup is undone in reverse: the default action returns first, so the handler is no longer
  // installed when the pointer is cleared.
  std::signal(SIGINT, SIG_DFL);
  interrupted_loop = nullptr;

  // Printed after a failed run too: stdout then shows the text as the script left it, and stderr
  // the error.
  command_line.Print(document.Text());
  if (exit_code != 0) command_line.PrintError("error: " + (error.empty() ? "(no message)" : error));
  return exit_code;
}

// These names are the strings that SetInputs and RunScript look up, so renaming one here means
// changing its lookup as well.
constexpr OptionInfo kScriptOptions[] = {
    {.name = "document",
     .value_name = "FILE",
     .help = "the initial text of Document (default empty)"},
    {.name = "mail-address", .value_name = "S", .help = "the current mail's sender address"},
    {.name = "person-name", .value_name = "S", .help = "the current mail's sender name"},
    {.name = "subject", .value_name = "S", .help = "the current mail's subject"},
    {.name = "url", .value_name = "S", .help = "the current page address"},
    {.name = "title", .value_name = "S", .help = "the current page title"},
    {.name = "menu", .value_name = "TEXT", .help = "a menu call: command word and option"},
    {.name = "option", .value_name = "S", .help = "the script option (KPXOption)"},
    {.name = "workshop", .help = "a workshop run: debug inputs, host error messages, traces"},
    {.name = "no-web", .help = "Navigate and Navigate2 do nothing"},
};

}  // namespace

OptionTable ScriptOptions() { return kScriptOptions; }

int RunScriptCommand(CommandLine& command_line) {
  command_line.Parse(ScriptOptions());
  if (command_line.words().size() >= 2 && command_line.words()[1] == "run")
    return RunScript(command_line);
  throw UsageError("usage: tovi script run FILE [options]");
}

}  // namespace tovi::cli
