#pragma once
// A program folder in a temporary directory with the headless Ui, a private password key and
// virtual time: what the settings and the parts above them run on in tests. Header-only, for
// the suites that link the settings layer.

#include <string_view>

#include "settings/monitor_log.h"
#include "settings/program_folder.h"
#include "platform/headless_ui.h"
#include "platform/log_sink.h"
#include "platform/manual_event_loop.h"
#include "platform/secret_store.h"
#include "support/temp_dir.h"
#include "text/code_page.h"
#include "text/sjis_literal.h"

namespace tovi::testing {

class FolderFixture {
 public:
  FolderFixture() : ui(log), secrets(dir / "key" / "secret.key"), folder(dir / "home") {}

  // A settings file written by hand, UTF-8 in the test, Shift_JIS on disk.
  void WriteSettings(std::string_view utf8) { WriteFile(folder.settings_file(), Utf8ToSjis(utf8)); }
  std::string SettingsFileUtf8() const { return SjisToUtf8(ReadFile(folder.settings_file())); }

  // True when some logged line contains the UTF-8 text.
  bool Logged(std::string_view utf8) const {
    const std::string wanted = Utf8ToSjis(utf8);
    for (const auto& line : log.lines()) {
      if (line.find(wanted) != std::string::npos) return true;
    }
    return false;
  }

  TempDir dir;
  MemoryLogSink log;
  HeadlessUi ui;
  SodiumSecretStore secrets;
  ManualEventLoop loop;
  ProgramFolder folder;
};

// True when a monitor text line contains the UTF-8 text.
inline bool MonitorHas(const MonitorLog& monitor, std::string_view utf8,
                       NaviColour colour = NaviColour::kSys, bool check_colour = false) {
  const std::string wanted = Utf8ToSjis(utf8);
  for (const auto& line : monitor.lines()) {
    if (line.text.find(wanted) != std::string::npos && (!check_colour || line.colour == colour)) {
      return true;
    }
  }
  return false;
}

}  // namespace tovi::testing
