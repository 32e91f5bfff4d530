#pragma once
// The one place that builds the working parts of the relay — the sender, the forced-deletion
// rules, the splitter, the pipeline and the receive cycle — over a mail transport, and attaches
// them to the Tovi object. The parts live as long as this assembly.

#include <memory>

#include "app/tovi.h"
#include "assembly/html_mail_conversion.h"
#include "assembly/platform_parts.h"
#include "commands/relay_commands.h"
#include "mail/delivery_record.h"
#include "mail/mail_pipeline.h"
#include "mail/mail_sender.h"
#include "mail/receive_cycle.h"
#include "platform/mail_transport.h"
#include "settings/forced_deletion_store.h"
#include "settings/splitter_settings.h"
#include "web/web_reader.h"

namespace tovi {

// What the tools that register or run scripts without relaying give the script machinery: the
// program's script folder only (no page loader, no process launcher, a deletion record of
// their own).
ScriptResources ScriptResourcesOf(const Tovi& tovi);

class RelayAssembly {
 public:
  RelayAssembly(Tovi& tovi, PlatformParts platform);
  ~RelayAssembly();
  RelayAssembly(const RelayAssembly&) = delete;
  RelayAssembly& operator=(const RelayAssembly&) = delete;

  MailSender& sender() { return sender_; }
  ForcedDeletion& forced_deletion() { return forced_deletion_; }
  Splitter& splitter() { return splitter_; }
  MailPipeline& pipeline() { return pipeline_; }
  Relay& relay() { return relay_; }
  DeliveryRecord& delivery_record() { return delivery_record_; }
  web::WebReader& web_reader() { return web_reader_; }
  RelayCommands& commands() { return commands_; }

 private:
  Tovi& tovi_;
  PlatformParts platform_;
  DeliveryRecord delivery_record_;
  MailSender sender_;
  ForcedDeletion forced_deletion_;
  Splitter splitter_;
  MailPipeline pipeline_;
  Relay relay_;
  web::WebReader web_reader_;
  web::HtmlMailConversion html_mail_;
  RelayCommands commands_;
};

}  // namespace tovi
