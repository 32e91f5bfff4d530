#pragma once
// The library the relay offers to scripts: the 39 declarations, the constants, the string and
// integer objects, and the handlers that carry out every routine and object access for the
// interpreter. ScriptHost declares them on the interpreter once and stays attached for the
// interpreter's life; runners prepare the ScriptContext and call PrepareRun before each Run.

#include <cstdint>
#include <string>

#include "host/debug_output.h"
#include "host/document_editing.h"
#include "host/script_context.h"
#include "model/current_item.h"
#include "model/document.h"
#include "model/page_loader.h"
#include "platform/event_loop.h"
#include "platform/process_launcher.h"
#include "platform/ui.h"
#include "script/poor_pascal.h"
#include "settings/monitor_log.h"
#include "settings/relay_context.h"
#include "settings/relay_state.h"
#include "settings/settings_store.h"
#include "text/forced_deletion.h"

namespace tovi {

// What the handlers read and change. The pointers may be null: no web reader (navigation does
// nothing), no launcher (Exec and Shell start nothing).
struct ScriptHostParts : RelayContext {
  Document& document;
  ScriptContext& context;
  DebugOutput& debug;
  ForcedDeletionRecord& forced_deleted;
  PageLoader* page_loader = nullptr;
  ProcessLauncher* launcher = nullptr;
  // Asked whenever the script lets messages run: true stops the run (the command line's
  // SIGINT). The window calls Stop from its Escape key instead.
  std::function<bool()> stop_requested = nullptr;
};

class ScriptHost {
 public:
  ScriptHost(script::TPoorPascal& interpreter, ScriptHostParts parts);
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // The start of every run: menu arguments rebuilt from the menu option (the debug menu
  // input's in a workshop run), title, memo and schedule kind cleared.
  void PrepareRun();

  // The workshop's message for an error code; empty for a code without one.
  static std::string ErrorMessage(std::int32_t code);

  void set_page_loader(PageLoader* loader) { parts_.page_loader = loader; }

 private:
  // The tables of the routines and objects scripts use (host_library.cpp).
  friend struct HostLibrary;

  void DeclareLibrary();
  void AttachEvents();
  // MaxScriptBytes and ScriptTimeLimit for the coming run.
  void ApplyLimits();
  void OnProc(std::int32_t index, const script::ArgumentList& args, std::int32_t& err_cd);
  void OnIntFunc(std::int32_t index, const script::ArgumentList& args, std::int32_t& err_cd,
                 std::int64_t& result);
  void OnStrFunc(std::int32_t index, const script::ArgumentList& args, std::int32_t& err_cd,
                 std::string& result);
  void OnStrObj(std::int32_t index, std::uint8_t mode, std::int32_t& err_cd, std::string& value);
  void OnIntObj(std::int32_t index, std::uint8_t mode, std::int32_t& err_cd, std::int64_t& value);
  void OnError(std::int32_t code, std::string& message);

  void ProcessMessages();
  void WaitUntil(const std::function<bool()>& done);
  void Navigate(const std::string& url);
  void WarnKpx(const std::string& text);
  bool InWorkshop() const { return parts_.context.workshop_run; }
  void DefaultInterval(std::int32_t kind, std::int32_t time, std::int32_t days,
                       std::int32_t& err_cd);
  bool ProgramsAllowed();
  std::int64_t Exec(const std::string& path, const std::string& command_line, bool wait);
  std::int64_t Shell(const std::string& path, const std::string& parameters);
  std::int64_t MessageBox(const std::string& text, const std::string& caption,
                          std::int32_t flags);
  std::string MenuCommandForRun();

  script::TPoorPascal& pp_;
  ScriptHostParts parts_;
  DocumentEditor editor_;
};

// "%41%20%62": every byte as "%" and its upper-case hexadecimal value without leading zero.
std::string UrlEncodeBytes(const std::string& s);

}  // namespace tovi
