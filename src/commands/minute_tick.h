#pragma once
// The minute tick: while no receive tick is active it advances the running time, works out
// which schedules are due, and relays due favorites and due scripts through the mail pipeline
// exactly like received mail. Receive ticks wait (ReceiveAllowed) until it is done, also when
// a scheduled run failed.

#include <chrono>
#include <functional>

#include "commands/scheduler.h"
#include "commands/script_registry.h"
#include "commands/script_selection.h"
#include "host/script_context.h"
#include "mail/mail_pipeline.h"
#include "model/current_item.h"
#include "model/page_loader.h"
#include "model/relay_parts.h"
#include "platform/event_loop.h"
#include "platform/timer.h"
#include "settings/monitor_log.h"
#include "settings/relay_context.h"
#include "settings/relay_state.h"
#include "settings/settings_store.h"

namespace tovi {

class MinuteTick : public MinuteTickHandler {
 public:
  MinuteTick(RelayFrame frame, ScriptSelection& selection, ScriptContext& context,
             MailPipeline& pipeline, PageLoader* pages)
      : frame_(std::move(frame)),
        selection_(selection),
        context_(context),
        pipeline_(pipeline),
        pages_(pages),
        registry_(frame_.settings) {}

  void OnMinuteTick() override;

 private:
  void RunDueFavorites();
  void RunDueScripts();
  void RunScheduledScript(const ScriptEntry& entry);

  RelayFrame frame_;
  ScriptSelection& selection_;
  ScriptContext& context_;
  MailPipeline& pipeline_;
  PageLoader* pages_;
  ScriptRegistry registry_;
  ScheduleClock clock_;
  std::chrono::system_clock::time_point seen_start_{};
};

}  // namespace tovi
