#pragma once
// The scripts and the phone commands attached to the relay: the script machinery, the
// pipeline's script step, the command interpreter over the receive cycle, the web reader and
// the sender, and the minute tick. The program's assembly builds one and hands its parts to
// the Tovi object.

#include <filesystem>
#include <functional>

#include "commands/command_interpreter.h"
#include "commands/mail_script_step.h"
#include "commands/minute_tick.h"
#include "commands/relay_scripts.h"
#include "mail/mail_pipeline.h"
#include "mail/mail_sender.h"
#include "mail/receive_cycle.h"
#include "model/relay_parts.h"
#include "web/web_reader.h"

namespace tovi {

// CommandPorts over the relay's receive cycle, web reader and sender.
class RelayCommandPorts : public CommandPorts {
 public:
  RelayCommandPorts(Relay& relay, web::WebReader& web, MailSender& sender)
      : relay_(relay), web_(web), sender_(sender) {}
  void StartFastPoll() override { relay_.StartFastPoll(); }
  LoadedPage LoadPage(const std::string& url) override {
    return web_.LoadPage(PageRequest{.url = url, .for_phone_command = true});
  }
  web::PageText& LastPage() override { return web_.page(); }
  void Delay(Milliseconds span) override { sender_.SendDelay(span); }
  bool SendMail(const OutgoingMail& mail) override { return sender_.SendMail(mail); }

 private:
  Relay& relay_;
  web::WebReader& web_;
  MailSender& sender_;
};

class RelayCommands {
 public:
  // The scripts' page loader is the web reader.
  RelayCommands(RelayFrame frame, ScriptResources scripts, Relay& relay, MailPipeline& pipeline,
                MailSender& sender, web::WebReader& web);
  ~RelayCommands();
  RelayCommands(const RelayCommands&) = delete;
  RelayCommands& operator=(const RelayCommands&) = delete;

  // The parts the Tovi object calls; the receive cycle is the caller's.
  RelayParts Parts(ReceiveCycle* receive_cycle);

  RelayScripts& scripts() { return scripts_; }
  MinuteTick& minute_tick() { return minute_tick_; }

 private:
  Relay& relay_;
  MailPipeline& pipeline_;
  RelayScripts scripts_;
  SelectionMailStep mail_step_;
  RelayCommandPorts ports_;
  CommandInterpreter interpreter_;
  MinuteTick minute_tick_;
};

}  // namespace tovi
