/*
 * Builds the script machinery and command objects in dependency order, then registers two of them
 * with the pipeline and the relay. Both hold plain pointers into this object, so they must outlive
 * it for the destructor to detach them.
 */
#include "commands/relay_commands.h"

namespace tovi {
namespace {

RelayScriptsFrame WithPages(const RelayContext& context, ScriptResources scripts,
                            PageLoader& pages) {
  scripts.page_loader = &pages;
  return RelayScriptsFrame{context, std::move(scripts)};
}

}  // namespace

RelayCommands::RelayCommands(RelayFrame frame, ScriptResources scripts, Relay& relay,
                             MailPipeline& pipeline, MailSender& sender, web::WebReader& web)
    : relay_(relay),
      pipeline_(pipeline),
      scripts_(WithPages(frame, std::move(scripts), web)),
      mail_step_(scripts_.selection()),
      ports_(relay, web, sender),
      interpreter_(frame.settings, frame.monitor, frame.state, frame.current, scripts_.context(),
                   ports_),
      minute_tick_(frame, scripts_.selection(), scripts_.context(), pipeline, &web) {
  // Attached last, when every member the steps refer to has been built.
  pipeline_.set_script_step(&mail_step_);
  relay_.set_command_step(&interpreter_);
}

RelayCommands::~RelayCommands() {
  // Runs before the members are destroyed, so neither pointer is left dangling.
  pipeline_.set_script_step(nullptr);
  relay_.set_command_step(nullptr);
}

// The returned pointers lead into this object and are valid only while it lives.
RelayParts RelayCommands::Parts(ReceiveCycle* receive_cycle) {
  return RelayParts{.receive_cycle = receive_cycle,
                    .start_check = &scripts_.selection(),
                    .registrar = &scripts_.registration(),
                    .minute_tick = &minute_tick_};
}

}  // namespace tovi
