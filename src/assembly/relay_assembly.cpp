#include "assembly/relay_assembly.h"

namespace tovi {
namespace {

RelayScriptsFrame WithForcedDeletions(RelayScriptsFrame frame, ForcedDeletion& deletion) {
  frame.forced_deleted = &deletion.record();
  return frame;
}

}  // namespace

RelayScriptsFrame ScriptsFrameOf(Tovi& tovi) {
  return RelayScriptsFrame{.settings = tovi.settings(),
                           .monitor = tovi.monitor(),
                           .state = tovi.state(),
                           .running_time = tovi.running_time(),
                           .current = tovi.current(),
                           .loop = tovi.loop(),
                           .ui = tovi.ui(),
                           .script_dir = tovi.folder().script_dir()};
}

RelayAssembly::RelayAssembly(Tovi& tovi, std::shared_ptr<MailTransport> transport)
    : tovi_(tovi),
      sender_(tovi.settings(), tovi.monitor(), tovi.state(), tovi.loop(), tovi.ui(), transport),
      forced_deletion_(tovi.settings(), tovi.current(), tovi.monitor(), tovi.state()),
      splitter_(tovi.settings(), tovi.current(), tovi.monitor(), tovi.ui()),
      pipeline_(tovi.settings(), tovi.monitor(), tovi.current(), sender_, forced_deletion_,
                splitter_),
      relay_(RelayFrame{.settings = tovi.settings(),
                        .monitor = tovi.monitor(),
                        .state = tovi.state(),
                        .current = tovi.current(),
                        .loop = tovi.loop(),
                        .ui = tovi.ui(),
                        .receive_timer = tovi.receive_timer(),
                        .fast_poll_end_timer = tovi.fast_poll_end_timer(),
                        .end_receive = [&tovi] { tovi.EndReceive(); },
                        .apply_receive_interval = [&tovi] { tovi.ApplyReceiveInterval(); }},
             std::move(transport), pipeline_),
      web_reader_(tovi.settings(), tovi.monitor(), tovi.loop(), tovi.state(), tovi.current(),
                  tovi.folder(), MakeCurlPageFetcher()),
      html_mail_(web_reader_),
      commands_(
          RelayCommandsFrame{.scripts = WithForcedDeletions(ScriptsFrameOf(tovi), forced_deletion_),
                             .fast_poll_end_timer = tovi.fast_poll_end_timer(),
                             .tick_running_time = [&tovi] { tovi.TickRunningTime(); },
                             .relay_start_time = [&tovi] { return tovi.start_time(); }},
          relay_, pipeline_, sender_, web_reader_) {
  tovi.on_fast_poll_end = [this] { relay_.OnFastPollEnd(); };
  relay_.set_html_step(&html_mail_);
  tovi.AttachParts(commands_.Parts(&relay_));
}

RelayAssembly::~RelayAssembly() {
  tovi_.on_fast_poll_end = nullptr;
  relay_.set_html_step(nullptr);
  tovi_.AttachParts({});
}

}  // namespace tovi
