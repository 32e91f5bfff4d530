#include "commands/relay_commands.h"

namespace tovi {
namespace {

RelayScriptsFrame WithWebAndPrograms(RelayScriptsFrame frame, PageLoader* loader,
                                     ProcessLauncher* launcher) {
  frame.page_loader = loader;
  frame.launcher = launcher;
  return frame;
}

}  // namespace

RelayCommands::RelayCommands(RelayCommandsFrame frame, Relay& relay, MailPipeline& pipeline,
                             MailSender& sender, web::WebReader& web)
    : relay_(relay),
      pipeline_(pipeline),
      scripts_(WithWebAndPrograms(frame.scripts, &web, &launcher_)),
      mail_step_(scripts_.selection()),
      ports_(relay, web, sender),
      interpreter_(frame.scripts.settings, frame.scripts.monitor, frame.scripts.state,
                   frame.scripts.current, scripts_.context(), ports_),
      minute_tick_(
          MinuteTickFrame{frame.scripts.settings, frame.scripts.monitor, frame.scripts.state,
                          frame.scripts.current, frame.scripts.loop, frame.scripts.running_time,
                          frame.fast_poll_end_timer, std::move(frame.tick_running_time),
                          std::move(frame.relay_start_time)},
          scripts_.selection(), scripts_.context(), pipeline, &web) {
  pipeline_.set_script_step(&mail_step_);
  relay_.set_command_step(&interpreter_);
}

RelayCommands::~RelayCommands() {
  pipeline_.set_script_step(nullptr);
  relay_.set_command_step(nullptr);
}

RelayParts RelayCommands::Parts(ReceiveCycle* receive_cycle) {
  return RelayParts{.receive_cycle = receive_cycle,
                    .start_check = &scripts_.selection(),
                    .registrar = &scripts_.registration(),
                    .minute_tick = &minute_tick_};
}

}  // namespace tovi
