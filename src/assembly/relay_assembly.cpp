/*
 * Builds the relay's parts in member order, later ones over earlier ones, then hooks them into the
 * Tovi object and takes the hooks out again on destruction. The Tovi passed in must outlive the
 * assembly, because the destructor still writes to it.
 */
#include "assembly/relay_assembly.h"

#include "text/sjis_literal.h"

namespace tovi {

ScriptResources ScriptResourcesOf(const Tovi& tovi) {
  return ScriptResources{.script_dir = tovi.folder().script_dir()};
}

// Members initialise in the order the header declares them, so platform_ must stay ahead of the
// parts: the parameter has been moved from, and they take the transport, page fetcher and launcher
// from the member.
RelayAssembly::RelayAssembly(Tovi& tovi, PlatformParts platform)
    : tovi_(tovi),
      platform_(std::move(platform)),
      delivery_record_(tovi.folder().delivery_record()),
      sender_(tovi.settings(), tovi.monitor(), tovi.state(), tovi.loop(), tovi.ui(),
              platform_.transport),
      forced_deletion_(tovi.settings(), tovi.current(), tovi.monitor(), tovi.state()),
      splitter_(tovi.settings(), tovi.current(), tovi.monitor(), tovi.ui()),
      pipeline_(tovi.settings(), tovi.monitor(), tovi.current(), sender_, forced_deletion_,
                splitter_),
      relay_(RelayFrame{tovi.relay_context(), tovi.relay_timers()}, platform_.transport, pipeline_),
      web_reader_(tovi.settings(), tovi.monitor(), tovi.loop(), tovi.state(), tovi.current(),
                  tovi.folder(), platform_.page_fetcher),
      html_mail_(web_reader_),
      commands_(RelayFrame{tovi.relay_context(), tovi.relay_timers()},
                ScriptResources{.script_dir = tovi.folder().script_dir(),
                                .launcher = platform_.launcher.get(),
                                .forced_deleted = &forced_deletion_.record()},
                relay_, pipeline_, sender_, web_reader_) {
  tovi.on_fast_poll_end = [this] { relay_.OnFastPollEnd(); };
  relay_.set_html_step(&html_mail_);
  // A record that cannot be loaded is reported on the monitor but does not stop the assembly; it
  // is attached below all the same.
  if (!delivery_record_.Load()) {
    tovi.monitor().AddText(Sjis("転送の記録を読めません: ") + delivery_record_.error(), false,
                           NaviColour::kErr);
  }
  relay_.set_delivery_record(&delivery_record_);
  tovi.AttachParts(commands_.Parts(&relay_));
}

RelayAssembly::~RelayAssembly() {
  // This runs before the members are destroyed, so Tovi keeps no callback or pointer into a dead
  // assembly.
  tovi_.on_fast_poll_end = nullptr;
  relay_.set_html_step(nullptr);
  relay_.set_delivery_record(nullptr);
  tovi_.AttachParts({});
}

}  // namespace tovi
