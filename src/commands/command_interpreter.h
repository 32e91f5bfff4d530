#pragma once
// The phone's commands: a mail whose body starts with the command start character is carried
// out here and answered with a reply text, which the receive cycle relays to the phone through
// the mail pipeline in place of the mail. Only mail from the phone's address, or from an
// address in "AllowedCommandSenders", is taken as a command; anyone else's is relayed as mail.

#include <cstddef>
#include <string>
#include <string_view>

#include "app/current_item.h"
#include "app/monitor_log.h"
#include "app/relay_state.h"
#include "app/settings_store.h"
#include "commands/script_registry.h"
#include "host/page_loader.h"
#include "platform/event_loop.h"
#include "web/html_to_text.h"

namespace tovi {

// A mail the phone asks the relay to send (the M and N commands).
struct CommandMail {
  std::string to;
  std::string from_name;
  std::string from_address;
  std::string subject;
  std::string body;
};

// What the commands need of the other parts of the relay.
class CommandPorts {
 public:
  virtual ~CommandPorts() = default;
  // The receive cycle's fast polling, started by every command.
  virtual void StartFastPoll() = 0;
  // The web reader: loads a page (pumping while it loads) and keeps its link and form tables.
  virtual LoadedPage LoadPage(const std::string& url) = 0;
  virtual web::PageText& LastPage() = 0;
  // The sender's pumping wait between sends, logged as "Delay".
  virtual void Delay(Milliseconds span) = 0;
  // The sender: true when handed over; it reports failures itself.
  virtual bool SendMail(const CommandMail& mail) = 0;
};

class CommandInterpreter {
 public:
  CommandInterpreter(SettingsStore& settings, MonitorLog& monitor, RelayState& state,
                     CurrentItem& current, CommandPorts& ports)
      : settings_(settings),
        monitor_(monitor),
        state_(state),
        current_(current),
        ports_(ports),
        registry_(settings) {}

  // True when mail from `sender_address` may command the relay (also for the resume command).
  // Refusals are noted in red on the monitor.
  bool AcceptsCommandFrom(std::string_view sender_address);

  // Carries out the command in `body` (which begins with the start character) and returns the
  // reply to relay. It replaces the current mail's sender, name and subject so that the reply
  // comes from the relay itself.
  std::string Interpret(std::string_view body);

 private:
  std::string StartCharacter() const;
  std::string PageCommand(const std::string& argument);
  std::string LinkCommand(const std::string& argument);
  std::string FormCommand(const std::string& argument);
  std::string MailCommand(const std::string& argument);
  std::string IdentityMailCommand(const std::string& argument);
  std::string BookmarkCommand(const std::string& argument);
  std::string BookmarkList();
  std::string MenuCall(const std::string& argument);
  std::string StopCommand(const std::string& argument);
  std::string MenuList();
  std::string CommandList();
  std::string Sent(const CommandMail& mail, std::string_view reply_middle);
  // Clears the reply's switches: the built-in filter skips it; `no_detail` drops its details.
  void Plain(bool no_detail);

  SettingsStore& settings_;
  MonitorLog& monitor_;
  RelayState& state_;
  CurrentItem& current_;
  CommandPorts& ports_;
  ScriptRegistry registry_;
};

}  // namespace tovi
