// Any bytes as a script, any bytes as the Document: the run ends normally or with a script
// error, never with a crash or a read past the end. The input is the script, a NUL byte, and
// the document text. Runaway scripts are stopped after a bounded number of statements, and the
// waiting built-ins (Sleep, Pause) return at once.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/tovi.h"
#include "cli/script_host_parts.h"
#include "host/script_host.h"
#include "platform/headless_ui.h"
#include "platform/log_sink.h"
#include "platform/manual_event_loop.h"
#include "platform/secret_store.h"
#include "script/poor_pascal.h"
#include "text/sjis.h"

namespace {

struct Harness {
  Harness()
      : folder(std::filesystem::temp_directory_path() / "tovi-script-fuzz"),
        ui(log),
        secrets(folder / "secret.key"),
        tovi(tovi::ProgramFolder(folder / "home"), loop, ui, secrets),
        host(pp, tovi::cli::ScriptHostPartsOf(tovi, document, context, debug, forced)) {
    pp.set_statement_limit(20000);
    pp.platform.sleep = [](std::int32_t) {};
    pp.platform.wait_until = [this](const std::function<bool()>&) {
      try {
        pp.Stop();
      } catch (const tovi::script::ScriptError&) {
      }
    };
  }

  std::filesystem::path folder;
  tovi::MemoryLogSink log;
  tovi::HeadlessUi ui;
  tovi::ManualEventLoop loop;
  tovi::SodiumSecretStore secrets;
  tovi::Tovi tovi;
  tovi::Document document;
  tovi::ScriptContext context;
  tovi::DebugOutput debug;
  tovi::ForcedDeletionRecord forced;
  tovi::script::TPoorPascal pp;
  tovi::ScriptHost host;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness* harness = new Harness();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string script = input.substr(0, split);
  harness->document.SetText(split == std::string::npos ? "" : input.substr(split + 1));
  harness->debug.Clear();
  harness->context.workshop_run = size % 2 == 1;
  harness->pp.Source = tovi::SplitLines(script);
  harness->host.PrepareRun();
  // A string may not grow past a size the fuzzer gets through quickly.
  harness->pp.set_string_limit(1 << 16);
  try {
    harness->pp.Run();
  } catch (const tovi::script::ScriptError&) {
  }
  if (harness->pp.IsRunning()) __builtin_trap();
  return 0;
}
