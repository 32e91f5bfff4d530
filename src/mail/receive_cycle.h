#pragma once
// The receive cycle: each tick opens one POP3 connection, works through the messages new to the
// relay — phone commands to the command step, everything else to the pipeline — deletes what
// was relayed when so set (or remembers where to go on when mail stays on the server), and
// closes. It also carries the pause and resume of the phone's stop command, the detection of
// mailbox changes made by other programs, the too-many-messages guard and fast-poll mode.
//
// A message is deleted, or passed over in keep mode, only once every piece of it was handed to
// the server or it was deliberately not sent; otherwise it stays and the next tick relays it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "mail/delivery_record.h"
#include "mail/mail_connection.h"
#include "mail/mail_pipeline.h"
#include "mail/push_watch.h"
#include "mail/relay_steps.h"
#include "model/current_item.h"
#include "model/relay_parts.h"
#include "platform/event_loop.h"
#include "platform/timer.h"
#include "platform/ui.h"
#include "settings/monitor_log.h"
#include "settings/relay_context.h"
#include "settings/relay_state.h"
#include "settings/settings_store.h"

namespace tovi {

// What the last receive tick (or the start's login) met, for the command line's exit code.
struct TickReport {
  MailFailure receive = MailFailure::kNone;  // the receive server was not reached or logged in
  MailFailure send = MailFailure::kNone;     // the worst failure of a mail kept on the server
  bool settings_invalid = false;             // a server setting could not be used at all
};

// The text that marks a message as not to be relayed.
inline constexpr std::string_view kNotSend = "%%NOTSEND%%";

// True when commands in mail from `address` are carried out: the phone's own address or one
// of AllowedCommandSenders (letter case ignored).
bool IsAllowedCommandSender(const SettingsStore& settings, std::string_view address);

class Relay : public ReceiveCycle {
 public:
  Relay(RelayFrame frame, std::shared_ptr<MailTransport> transport, MailPipeline& pipeline)
      : frame_(std::move(frame)),
        connection_(frame_.loop, transport),
        pipeline_(pipeline),
        push_(frame_, std::move(transport), [this] { OnPushedMail(); }) {
    connection_.set_deletion_report(
        [this](int number, const std::string& reason) { ReportRefusedDeletion(number, reason); });
  }

  int Connect() override;
  void Disconnect() override;
  void HandToFirstTick() override;
  bool ConfirmManyMessages(int count) override;
  void ReceiveTick() override;
  // The push watch ends with the relay.
  void RelayStopped() override;

  // Push by IMAP IDLE is on and confirmed by the server.
  bool push_active() const { return push_.active(); }

  // Every phone command switches the receive timer to the fast interval for a while.
  void StartFastPoll();
  // The fast-poll end timer's event.
  void OnFastPollEnd();

  // With a record, messages are known by their server's unique ids: none is relayed twice and
  // a retried one resumes where it stopped. Without one (or without ids) the read position
  // alone says where to go on.
  void set_delivery_record(DeliveryRecord* record) { record_ = record; }
  // `tovi run --retry`: the mails refused for good are tried again.
  void RetryRefused();
  const TickReport& last_report() const { return report_; }

  void set_command_step(PhoneCommandStep* step) { command_step_ = step; }
  void set_html_step(HtmlMailStep* step) { html_step_ = step; }

  // True after the too-many-messages guard was answered Cancel twice (the start abandoned,
  // nothing deleted).
  bool many_messages_refused() const { return many_messages_refused_; }

 private:
  enum class Next { kContinue, kKeep, kTickEnded };
  // What the record says of a message before it is retrieved.
  enum class Known { kNew, kPassedOver, kRelayed };

  // The receive tick proper; ReceiveTick adds the ticks that pushed mail asks for.
  void RunTick();
  // The server reported new mail: a tick now, or straight after the one running.
  void OnPushedMail();
  Next ProcessMessage(int number, const std::string& start_character);
  // The record's key of message `number`; empty when the message goes unrecorded.
  std::string KeyOf(int number) const;
  Known LookUp(int number, const std::string& key);
  DeliveryResume ResumeFor(const std::string& key);
  // The mail was not delivered: kept on the server, recorded, and named in red.
  Next Settle(int number, const std::string& key, const DeliveryResult& result);
  void NoteSendFailure(MailFailure kind);
  void NotifyPhoneOfRefusal(const SendError& error);
  void DeleteMessage(int number);
  // After a login: the record forgets messages no longer on the server.
  void MatchRecordToMailbox();
  // Says once when the record could not be written.
  void CheckRecordWritten(bool written);
  // ProcessMessage, with running out of memory an error of this mail only: it is named and
  // kept on the server, and the tick ends as for a mail that could not be sent.
  Next ProcessMessageGuarded(int number, const std::string& start_character);
  // The text to relay for a fetched body: HTML converted, an empty body turned into ",H", a
  // command answered.
  std::string PrepareText(std::string text, const std::string& start_character);
  void ResumeScan(int count, const std::string& start_character);
  void LoopExit(int number);
  // The receive timer on again, unless the relay is being stopped.
  void RearmReceiveTimer();
  // The message stays on the server and is relayed again by a later tick.
  void ReportRefusedDeletion(int number, const std::string& reason);
  bool delete_mode() const { return frame_.settings.GetBool("メールの削除"); }

  RelayFrame frame_;
  MailConnection connection_;
  MailPipeline& pipeline_;
  PushWatch push_;
  bool push_pending_ = false;  // pushed mail waits for the tick running to end
  PhoneCommandStep* command_step_ = nullptr;
  HtmlMailStep* html_step_ = nullptr;
  bool many_messages_refused_ = false;
  // When the start check handed its session over: the count of its login, and when.
  struct HandedSession {
    int count = 0;
    EventLoop::Clock::time_point at;
  };
  std::optional<HandedSession> handed_;
  bool command_ran_ = false;      // the message being processed was a phone command
  bool connected_ahead_ = false;  // this tick's SMTP connection has been started
  DeliveryRecord* record_ = nullptr;
  TickReport report_;
  std::string tick_settings_mark_;           // SendSettingsMark at the start of the tick
  std::map<std::string, int> ticks_waited_;  // deferred mails: ticks since their last failure
  std::set<std::string> named_refusals_;     // refused mails already named in this run
  bool uidl_absence_said_ = false;
  bool record_failure_said_ = false;
};

}  // namespace tovi
