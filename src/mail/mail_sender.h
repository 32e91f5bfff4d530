#pragma once
// The one way mail leaves the relay: relayed pieces, mails the phone asks for, the send test.
// SendMail optionally performs POP-before-SMTP, adds the fixed header lines, hands the mail to
// the transport, logs and counts it, then waits the send delay so that the phone receives
// consecutive pieces in order.
//
// A near server answers a mail within a fraction of a millisecond, so handing each mail to a
// thread and back cost more than the exchange: where the loop can wait on a socket, a mail goes
// out on the state thread over the connection kept open, the loop running its timers while it
// waits for the server. Opening the connection (libcurl's greeting, TLS and login, which do not
// wait through the loop) stays on a thread of its own, and so do the sends where the loop cannot
// wait on a socket.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/event_loop.h"
#include "platform/mail_transport.h"
#include "platform/ui.h"
#include "settings/monitor_log.h"
#include "settings/relay_state.h"
#include "settings/settings_store.h"

namespace tovi {

// The version text of the program, as the mailer header carries it.
inline constexpr std::string_view kVersionText = "Version 1.15";

struct OutgoingMail {
  std::string to{};
  std::string from{};  // a bare address, or FormatSender's "name <address>"
  std::string subject{};
  std::string body{};      // Shift_JIS, lines separated by CR LF
  bool important = false;  // the caller allows the priority header
  // Further pieces of the same mail follow: a stop lets them go out after their delay.
  bool more_follow = false;
  // Called once the server accepted the mail, before the send delay, so that a record of it
  // survives a kill during the wait.
  std::function<void()> on_accepted{};
};

enum class SendOutcome {
  kSent,       // handed to the server
  kFailed,     // the transport reported failure
  kNotSent,    // "メールを送信しない" is on
  kCancelled,  // the relay is being stopped at once
};

// The SMTP envelope sender: Errors-To when set, else Tovi's own address; empty (the header
// From's address then) when neither is. Submission servers want the account's own address.
std::string EnvelopeSender(const SettingsStore& settings);

// An address text with its control characters removed, as a mail program would write it.
std::string WithoutControlCharacters(std::string_view address);

// 連続送信時のディレイ in seconds, within 0 (no wait) to 60.
int SendDelaySeconds(const SettingsStore& settings);

// One of the five sender identities: FormatSender of its name and address.
std::string SenderIdentity(const SettingsStore& settings, int identity);

class MailSender {
 public:
  MailSender(SettingsStore& settings, MonitorLog& monitor, RelayState& state, EventLoop& loop,
             Ui& ui, std::shared_ptr<MailTransport> transport)
      : settings_(settings),
        monitor_(monitor),
        state_(state),
        loop_(loop),
        ui_(ui),
        transport_(std::move(transport)),
        smtp_lane_(loop) {}

  // SendMail: true when handed over, skipped by "メールを送信しない" or cancelled by stop.
  bool SendMail(const OutgoingMail& mail) { return Send(mail) != SendOutcome::kFailed; }
  // The same, telling the four outcomes apart (the pipeline keeps a mail that was not sent).
  SendOutcome Send(const OutgoingMail& mail);
  // Starts opening the SMTP connection the next send will use, while the mail is still being
  // received and made ready. Left to the send itself where that would send nothing or where
  // POP-before-SMTP has to come first.
  void ConnectAhead();
  // Why the last send that failed was not accepted.
  const SendError& last_error() const { return last_error_; }
  // Waits `ms` while pumping the loop; a second stop ends the wait at once, and so does a first
  // one when nothing follows.
  void SendDelay(Milliseconds ms, bool more_follow = false);
  void PopBeforeSmtp();
  // The send settings' "送信" button. True when the test mail was handed over.
  bool SendTest();
  // "受信設定と同じ": the receive server, account and password become the POP-before-SMTP ones.
  void CopyReceiveSettings();

  // The header lines added to every mail.
  std::string HeaderLines(bool important) const;

 private:
  // Sends over the kept connection on the state thread, the loop waiting on the server's socket,
  // where the loop can and the connection is open; nullopt where the lane is to send.
  std::optional<bool> SendHere(const MailServer& server, const Credentials& login,
                               const WireMail& wire, EventLoop::Clock::time_point deadline,
                               SendError& error);
  bool SendOnLane(const MailServer& server, const Credentials& login, const WireMail& wire,
                  EventLoop::Clock::time_point deadline, SendError& error);
  // What is left until `deadline`, never less than nothing.
  Milliseconds Left(EventLoop::Clock::time_point deadline) const;

  SettingsStore& settings_;
  MonitorLog& monitor_;
  RelayState& state_;
  EventLoop& loop_;
  Ui& ui_;
  std::shared_ptr<MailTransport> transport_;
  SendError last_error_;
  // Opening the SMTP connection and the sends that do not run on the state thread share it, so
  // they run one after another on a thread of their own.
  EventLoop::Lane smtp_lane_;
  EventLoop::BackgroundCall lane_call_;  // the last call started on the lane
};

}  // namespace tovi
