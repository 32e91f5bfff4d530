#pragma once
// The relay's own script machinery, built once for the program: one interpreter with the host
// library attached, the Document and ScriptContext it works on, the selection and the
// registration over the registration list. Kept behind a pointer so that this header names
// none of the host's types (its Document and the mail pipeline's share a name).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "commands/script_registration.h"
#include "commands/script_selection.h"
#include "host/script_context.h"
#include "model/current_item.h"
#include "model/page_loader.h"
#include "platform/event_loop.h"
#include "platform/ui.h"
#include "settings/monitor_log.h"
#include "settings/relay_context.h"
#include "settings/relay_state.h"
#include "settings/settings_store.h"
#include "text/forced_deletion.h"

namespace tovi {

class DebugOutput;
class ProcessLauncher;
struct ErrorMarks;

// What the workshop hands to a run: the editor's script and the sample text of the source
// pane ("原文"); its debug inputs are ScriptContext::workshop.
struct WorkshopRunRequest {
  std::string editor_text;
  std::string source_text;
  bool without_web = false;  // "ウェブを読込まずに実行/F10"
};

// What the workshop shows afterwards.
struct WorkshopRunOutcome {
  bool started = false;  // past the busy and address checks: the result pane was emptied
  bool ran = false;      // the real run ended normally
  std::string message;   // a box to show (refusal, warning, error); empty: none
  bool show_result_page = false;
  bool filter_result = false;  // run the built-in filters on the result and show them
  // A warning or an error handler report during the run: the result page is shown last.
  bool error_marked = false;
  std::string result_text;  // the result pane: the Document after the real run
};

// What scripts reach beyond the relay's context. The pointers may be null: no page loader
// (navigation does nothing), no launcher (Exec and Shell start nothing).
struct ScriptResources {
  std::filesystem::path script_dir;
  PageLoader* page_loader = nullptr;
  ProcessLauncher* launcher = nullptr;
  // The record of the relay's forced deletions, which scripts read as ForceDeletedList;
  // absent, the scripts keep a record of their own (the tools, which relay nothing).
  ForcedDeletionRecord* forced_deleted = nullptr;
};

struct RelayScriptsFrame : RelayContext, ScriptResources {};

class RelayScripts {
 public:
  explicit RelayScripts(RelayScriptsFrame frame);
  ~RelayScripts();
  RelayScripts(const RelayScripts&) = delete;
  RelayScripts& operator=(const RelayScripts&) = delete;

  ScriptSelection& selection();
  ScriptRegistration& registration();
  ScriptContext& context();
  // The workshop's debug output pane and the lines the error locator marked.
  DebugOutput& debug();
  const ErrorMarks& error_marks() const;

  // RunInWorkshop: the check run on empty inputs, the refusal of a script that changes the
  // address unconditionally, the error locator, then the real run on the sample text. Refused
  // while a workshop run is in progress (the busy mark).
  WorkshopRunOutcome RunInWorkshop(const WorkshopRunRequest& request);
  bool workshop_busy() const;
  // The window's Escape: stops the script that is running (from inside its message pumping).
  // True when one was running; the caller then shows "実行を中断しました".
  bool StopRunningScript();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace tovi
