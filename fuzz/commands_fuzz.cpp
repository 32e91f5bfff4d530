// Outside input of the phone commands: any mail body, as the receive cycle hands over one that
// starts with the start character, through the whole interpreter with a page that has links
// and a form, and a sender that keeps nothing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "commands/command_interpreter.h"
#include "commands/command_text.h"
#include "model/current_item.h"
#include "platform/headless_ui.h"
#include "platform/log_sink.h"
#include "platform/manual_event_loop.h"
#include "platform/secret_store.h"
#include "settings/monitor_log.h"
#include "settings/relay_state.h"
#include "settings/settings_store.h"

namespace {

class DiscardingLog : public tovi::LogSink {
 public:
  void Write(tovi::LogLevel, std::string_view) override {}
};

class QuietPorts : public tovi::CommandPorts {
 public:
  void StartFastPoll() override {}
  tovi::LoadedPage LoadPage(const std::string& url) override {
    ++acts;
    return tovi::LoadedPage{true, url, url, "", false, ""};
  }
  tovi::web::PageText& LastPage() override { return page; }
  void Delay(tovi::Milliseconds) override {}
  bool SendMail(const tovi::OutgoingMail&) override {
    ++acts;
    return true;
  }

  tovi::web::PageText page;
  int acts = 0;  // pages loaded and mails sent for the user
};

struct Relay {
  Relay()
      : ui(log),
        secrets(std::filesystem::temp_directory_path() / "tovi-commands-fuzz.key"),
        monitor(ui, loop),
        settings(ui, secrets, monitor),
        interpreter(settings, monitor, state, current, context, ports) {
    settings.SetText("制御用パスワード", "pw");
  }

  DiscardingLog log;
  tovi::HeadlessUi ui;
  tovi::SodiumSecretStore secrets;
  tovi::ManualEventLoop loop;
  tovi::MonitorLog monitor;
  tovi::SettingsStore settings;
  tovi::RelayState state;
  tovi::CurrentItem current;
  tovi::ScriptContext context;
  QuietPorts ports;
  tovi::CommandInterpreter interpreter;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Relay relay;
  const std::string body = "#" + std::string(reinterpret_cast<const char*>(data), size);
  relay.ports.page.links = {"http://a.jp/1", "http://a.jp/2"};
  relay.ports.page.form.action = "http://a.jp/f";
  relay.ports.page.form.fields = {{"TEXT", "q", ""}, {"SUBMIT", "go", "Go"}};
  relay.current = tovi::CurrentItem{};
  relay.state.command_stopped = false;
  relay.ports.acts = 0;
  const bool password_required = size % 2 == 1;
  relay.settings.SetBool("CommandPasswordRequired", password_required);
  relay.interpreter.Interpret(body);
  // Only the exact password stops the relay.
  const tovi::CommandText command = tovi::ParseCommandText(body);
  if (relay.state.command_stopped && !(command.letter == "S" && command.argument == "pw")) {
    __builtin_trap();
  }
  // With the password required, nothing acts for the user without it (B opens favorites, of
  // which the fuzzer has none).
  if (password_required && relay.ports.acts > 0 &&
      tovi::SplitPassword(command.argument).password != "pw") {
    __builtin_trap();
  }
  relay.monitor.Clear();
  return 0;
}
