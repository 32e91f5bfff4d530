#pragma once
// The phone's commands: the receive cycle hands over a mail whose body starts with the command
// start character (from an address allowed to command), and relays the reply returned here to
// the phone through the mail pipeline in place of the mail.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/script_registry.h"
#include "host/script_context.h"
#include "mail/mail_sender.h"
#include "mail/relay_steps.h"
#include "model/current_item.h"
#include "model/page_loader.h"
#include "platform/event_loop.h"
#include "settings/monitor_log.h"
#include "settings/relay_state.h"
#include "settings/settings_store.h"
#include "web/html_to_text.h"

namespace tovi {

// What the commands need of the other parts of the relay.
class CommandPorts {
 public:
  virtual ~CommandPorts() = default;
  // The receive cycle's fast polling, started by every command.
  virtual void StartFastPoll() = 0;
  // The web reader: loads a page for a phone command (pumping while it loads, local addresses
  // as AllowLocalAddresses says) and keeps its link and form tables.
  virtual LoadedPage LoadPage(const std::string& url) = 0;
  virtual web::PageText& LastPage() = 0;
  // The sender's pumping wait between sends, logged as "Delay".
  virtual void Delay(Milliseconds span) = 0;
  // The sender: true when handed over; it reports failures itself.
  virtual bool SendMail(const OutgoingMail& mail) = 0;
};

class CommandInterpreter : public PhoneCommandStep {
 public:
  CommandInterpreter(SettingsStore& settings, MonitorLog& monitor, RelayState& state,
                     CurrentItem& current, ScriptContext& context, CommandPorts& ports)
      : settings_(settings),
        monitor_(monitor),
        state_(state),
        current_(current),
        context_(context),
        ports_(ports),
        registry_(settings) {}

  // Carries out the command in `body` (which begins with the start character) and returns the
  // reply to relay. It replaces the current mail's sender, name and subject so that the reply
  // comes from the relay itself.
  std::string Interpret(std::string_view body) override;

 private:
  // One phone command: its letter, what carries it out, and its line of the command list.
  struct Command {
    const char* letter;
    std::string (CommandInterpreter::*run)(const std::string& argument);
    const char* help;  // UTF-8; nullptr: the command list leaves it out
    // It acts for the user (reads pages, sends mail in the user's name): with
    // CommandPasswordRequired its argument must begin with the control password.
    bool acts_for_user;
  };
  // Every command, in the order of the command list; the dispatch and the list both use it.
  static std::span<const Command> Commands();

  std::string StartCharacter() const;
  // The argument without its leading control password; nullopt when the password is missing
  // or wrong, or no control password is set.
  std::optional<std::string> WithoutPassword(const std::string& argument) const;
  std::string WrongPassword(const std::string& letter);
  std::string PageCommand(const std::string& argument);
  std::string LinkCommand(const std::string& argument);
  std::string FormCommand(const std::string& argument);
  std::string MailCommand(const std::string& argument);
  std::string IdentityMailCommand(const std::string& argument);
  std::string BookmarkCommand(const std::string& argument);
  std::string BookmarkList();
  std::string MenuCall(const std::string& argument);
  std::string StopCommand(const std::string& argument);
  std::string MenuList(const std::string& argument);
  std::string CommandList();
  // Both mail commands split their argument as a menu option into words.
  void SplitMailArgument(const std::string& argument);
  std::string Sent(const OutgoingMail& mail, std::string_view reply_middle);
  // Clears the reply's switches: the built-in filter skips it; `no_detail` drops its details.
  void Plain(bool no_detail);

  SettingsStore& settings_;
  MonitorLog& monitor_;
  RelayState& state_;
  CurrentItem& current_;
  ScriptContext& context_;
  CommandPorts& ports_;
  ScriptRegistry registry_;
};

}  // namespace tovi
