#pragma once
// The settings and the monitor on virtual time, with the headless Ui and a private password
// key in a temporary folder: what most parts under test read and write. Header-only, for the
// test suites that link the settings layer.

#include <chrono>

#include "platform/headless_ui.h"
#include "platform/log_sink.h"
#include "platform/manual_event_loop.h"
#include "platform/secret_store.h"
#include "settings/monitor_log.h"
#include "settings/settings_store.h"
#include "support/temp_dir.h"

namespace tovi::testing {

class SettingsFixture {
 public:
  // The virtual wall clock starts at `wall_start`.
  explicit SettingsFixture(std::chrono::system_clock::time_point wall_start = {})
      : loop(wall_start),
        ui(log),
        secrets(dir / "key" / "secret.key"),
        monitor(ui, loop),
        settings(ui, secrets, monitor) {}

  TempDir dir;
  ManualEventLoop loop;
  MemoryLogSink log;
  HeadlessUi ui;
  SodiumSecretStore secrets;
  MonitorLog monitor;
  SettingsStore settings;
};

}  // namespace tovi::testing
