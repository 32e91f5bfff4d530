#pragma once
// The relay's own script machinery, built once for the program: one interpreter with the host
// library attached, the Document and ScriptContext it works on, the selection and the
// registration over the registration list. Kept behind a pointer so that this header names
// none of the host's types (its Document and the mail pipeline's share a name).

#include <filesystem>
#include <functional>
#include <memory>

#include "app/current_item.h"
#include "app/monitor_log.h"
#include "app/relay_state.h"
#include "app/settings_store.h"
#include "commands/script_registration.h"
#include "commands/script_selection.h"
#include "host/page_loader.h"
#include "host/script_context.h"
#include "platform/event_loop.h"
#include "platform/ui.h"

namespace tovi {

class ProcessLauncher;

struct RelayScriptsFrame {
  SettingsStore& settings;
  MonitorLog& monitor;
  RelayState& state;
  RunningTime& running_time;
  CurrentItem& current;
  EventLoop& loop;
  Ui& ui;
  std::filesystem::path script_dir;
  PageLoader* page_loader = nullptr;
  ProcessLauncher* launcher = nullptr;
};

class RelayScripts {
 public:
  explicit RelayScripts(RelayScriptsFrame frame);
  ~RelayScripts();
  RelayScripts(const RelayScripts&) = delete;
  RelayScripts& operator=(const RelayScripts&) = delete;

  ScriptSelection& selection();
  ScriptRegistration& registration();
  ScriptContext& context();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace tovi
