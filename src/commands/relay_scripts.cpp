#include "commands/relay_scripts.h"

#include "host/debug_output.h"
#include "host/document.h"
#include "host/script_host.h"
#include "script/poor_pascal.h"
#include "text/forced_deletion.h"

namespace tovi {

struct RelayScripts::Parts {
  explicit Parts(const RelayScriptsFrame& frame)
      : host(interpreter, ScriptHostParts{.document = document,
                                          .context = context,
                                          .current = frame.current,
                                          .state = frame.state,
                                          .running_time = frame.running_time,
                                          .monitor = frame.monitor,
                                          .settings = frame.settings,
                                          .ui = frame.ui,
                                          .loop = frame.loop,
                                          .debug = debug,
                                          .forced_deleted = forced_deleted,
                                          .page_loader = frame.page_loader,
                                          .launcher = frame.launcher,
                                          .stop_requested = [&state = frame.state] {
                                            return state.stop_requested;
                                          }}),
        selection(ScriptSelectionParts{frame.settings, frame.monitor, frame.current, context,
                                       document, interpreter, host, frame.script_dir}),
        registration(frame.script_dir, frame.settings, frame.ui, frame.monitor, selection) {}

  script::TPoorPascal interpreter;
  Document document;
  ScriptContext context;
  DebugOutput debug;
  ForcedDeletionRecord forced_deleted;
  ScriptHost host;
  ScriptSelection selection;
  ScriptRegistration registration;
};

RelayScripts::RelayScripts(RelayScriptsFrame frame) : parts_(std::make_unique<Parts>(frame)) {}
RelayScripts::~RelayScripts() = default;

ScriptSelection& RelayScripts::selection() { return parts_->selection; }
ScriptRegistration& RelayScripts::registration() { return parts_->registration; }
ScriptContext& RelayScripts::context() { return parts_->context; }

}  // namespace tovi
