/*
 * Takes a mail from settings check to log entry: Send builds the wire form, tries the connection
 * already open on the calling thread, and falls back to the lane's thread when that route gives no
 * answer of its own. Both routes work against one deadline, and lane_call_ links them, since a
 * kept-connection send first waits for whatever the lane was last given. PopBeforeSmtp runs before
 * the mail is built, the send delay after its result is logged. SendTest goes through the same
 * path with the blocking flags lifted for its duration.
 */
#include "mail/mail_sender.h"

#include <algorithm>

#include "mail/mail_connection.h"
#include "mail/mail_servers.h"
#include "mail/message_parser.h"
#include "mail/network_error_text.h"
#include "text/lenient_number.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

constexpr int kLongestSendDelaySeconds = 60;
constexpr const char* kNoAnswer = "the SMTP server did not answer in time";

// The loop's wait on the server's socket, given up once the whole send has used its time.
class BoundedWait : public SocketWaiter {
 public:
  // Holds references only, so it must not outlive the waiter or the loop; SendHere keeps it on the
  // stack for one transport call.
  BoundedWait(SocketWaiter& waiter, const EventLoop& loop, EventLoop::Clock::time_point deadline)
      : waiter_(waiter), loop_(loop), deadline_(deadline) {}

  // Shortens each wait to what is left of the whole send: with 1200 ms left, a 5000 ms timeout
  // polls for 1200. Rounding up makes 0.3 ms left a 1 ms poll, so zero or less means the deadline
  // has really been reached. Then -1 ends the transport's wait, and expired_ lets SendHere tell
  // this from a socket error.
  int PollSocket(int socket, short events, Milliseconds timeout) override {
    const auto left = std::chrono::ceil<Milliseconds>(deadline_ - loop_.Now());
    if (left.count() <= 0) {
      expired_ = true;
      return -1;
    }
    return waiter_.PollSocket(socket, events, std::min(timeout, left));
  }
  bool expired() const { return expired_; }

 private:
  SocketWaiter& waiter_;
  const EventLoop& loop_;
  EventLoop::Clock::time_point deadline_;
  bool expired_ = false;
};

// Identity 1 and anything below it use the setting names without a number; identity 3 reads the
// names ending in "3".
std::string Suffix(int identity) { return identity <= 1 ? "" : std::to_string(identity); }

}  // namespace

// Out-of-range settings are pulled to the nearest end: 90 becomes 60 and -5 becomes 0.
// ReceiveStallLimit builds on this same clamped value.
int SendDelaySeconds(const SettingsStore& settings) {
  return std::clamp(settings.GetInt("連続送信時のディレイ"), 0, kLongestSendDelaySeconds);
}

std::string SenderIdentity(const SettingsStore& settings, int identity) {
  const std::string suffix = Suffix(identity);
  return FormatSender(settings.GetText("発信者の名前" + suffix),
                      settings.GetText("メール発信時のメールアドレス" + suffix));
}

std::string EnvelopeSender(const SettingsStore& settings) {
  static constexpr SettingKey kKeys[] = {"Errors-To", "Toviメールアドレス"};
  for (const SettingKey key : kKeys) {
    // Cleaned before the blank test, so a value made only of blanks and control characters counts
    // as unset and the next key is tried.
    const std::string address = WithoutControlCharacters(settings.GetText(key));
    if (!TrimBlanks(address).empty()) return address;
  }
  return "";
}

std::string WithoutControlCharacters(std::string_view address) {
  // Shift_JIS trail bytes are never below 0x40, so these bytes are never part of a character.
  const auto is_control = [](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the "below 0x20" test,
    // which would strip Shift_JIS lead bytes from a sender's name.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  };
  std::string clean(address);
  // Most addresses hold none: they are copied as they are.
  clean.erase(std::remove_if(clean.begin(), clean.end(), is_control), clean.end());
  return clean;
}

// CR LF stands between the lines and not after the last one. The priority line needs both the
// caller's permission and the setting.
std::string MailSender::HeaderLines(bool important) const {
  std::string lines = "X-Mailer: Tovi " + std::string(kVersionText) + " ";
  lines += "\r\nErrors-To: " + settings_.GetText("Errors-To");
  if (important && settings_.GetBool("重要なメールとして送信する")) lines += "\r\nX-Priority: 1";
  return lines;
}

// The two early returns leave the counter, on_accepted and the delay untouched. Past them, a
// failed mail is counted and delayed just like a sent one.
SendOutcome MailSender::Send(const OutgoingMail& mail) {
  if (settings_.GetBool("メールを送信しない")) return SendOutcome::kNotSent;
  if (state_.cancel_requested) {
    monitor_.AddText(Sjis("終了処理中につきメール送信をキャンセルしました"), false,
                     NaviColour::kSys);
    return SendOutcome::kCancelled;
  }
  if (settings_.GetBool("SendBeforeRead")) PopBeforeSmtp();

  WireMail wire{.to = WithoutControlCharacters(mail.to),
                .from = WithoutControlCharacters(mail.from),
                .envelope_from = EnvelopeSender(settings_),
                .subject = mail.subject,
                .body = mail.body,
                .header_lines = HeaderLines(mail.important)};
  SendError error;
  bool sent = false;
  if (auto server = SendServer(settings_)) {
    const Credentials login = SendLogin(settings_);
    // Fixed once for both routes: time SendHere spends waiting for the lane is taken from what
    // SendOnLane may still use.
    const EventLoop::Clock::time_point deadline =
        loop_.Now() + server->time_limit + kBackgroundSlack;
    // Only nullopt passes the mail on to the lane. A false is final, because a second attempt
    // could deliver a mail the server had already taken.
    const std::optional<bool> sent_here = SendHere(*server, login, wire, deadline, error);
    sent = sent_here ? *sent_here : SendOnLane(*server, login, wire, deadline, error);
  } else {
    // Not a fault of the mail: it waits until the setting is mended.
    error = {.kind = MailFailure::kTemporary, .text = UnknownSecurityText("SMTP-Security")};
  }

  if (sent) {
    monitor_.AddRow("SMTP", Sjis("メール送信 ") + std::to_string(mail.body.size()) + " bytes");
    if (mail.on_accepted) mail.on_accepted();
  } else {
    last_error_ = error;
    monitor_.AddText(
        NetworkErrorText(Sjis("メールを送信できませんでした"), error.text, kSendServerKeys), false,
        NaviColour::kErr);
    monitor_.AddRow("SMTP", Sjis("メール送信失敗"));
  }
  ++state_.mail_count_send;
  const int seconds = SendDelaySeconds(settings_);
  if (!state_.no_send_delay && seconds > 0) {
    // After a failure more_follow is dropped, so a first stop request ends this wait even when
    // further pieces were announced.
    SendDelay(Milliseconds(seconds * 1000LL), sent && mail.more_follow);
  }
  return sent ? SendOutcome::kSent : SendOutcome::kFailed;
}

// Rounds up like BoundedWait, and a deadline already past gives 0 rather than a negative wait.
Milliseconds MailSender::Left(EventLoop::Clock::time_point deadline) const {
  return std::max(Milliseconds(0), std::chrono::ceil<Milliseconds>(deadline - loop_.Now()));
}

std::optional<bool> MailSender::SendHere(const MailServer& server, const Credentials& login,
                                         const WireMail& wire,
                                         EventLoop::Clock::time_point deadline, SendError& error) {
  SocketWaiter* waiter = loop_.socket_waiter();
  if (!waiter) return std::nullopt;
  // What was started on the lane (the connection opened ahead) comes first; when it is not done
  // in time, the send goes to the lane behind it.
  if (lane_call_ && !loop_.Await(lane_call_, Left(deadline))) return std::nullopt;
  BoundedWait bounded(*waiter, loop_, deadline);
  const std::optional<bool> sent =
      transport_->SendOverKeptConnection(server, login, wire, error, bounded);
  // Checked before the transport's own result: a nullopt caused by the cut-off wait would
  // otherwise start the mail again on the lane.
  if (bounded.expired()) {
    error = {.kind = MailFailure::kTemporary, .text = kNoAnswer};
    return false;
  }
  return sent;
}

bool MailSender::SendOnLane(const MailServer& server, const Credentials& login,
                            const WireMail& wire, EventLoop::Clock::time_point deadline,
                            SendError& error) {
  // Lives on the heap and is owned jointly with the lane's call, which may still be running and
  // writing its result after this method has given up. For the same reason the server, login and
  // mail are captured by value.
  struct Shared {
    bool sent = false;
    SendError error;
  };
  auto shared = std::make_shared<Shared>();
  lane_call_ = smtp_lane_.Start([shared, transport = transport_, server, login, wire] {
    shared->sent = transport->Send(server, login, wire, shared->error);
  });
  // On a timeout the shared result is not read, since the other thread may be writing it.
  // lane_call_ stays set, so the next SendHere waits for this call first.
  if (!loop_.Await(lane_call_, Left(deadline))) {
    error = {.kind = MailFailure::kTemporary, .text = kNoAnswer};
    return false;
  }
  error = shared->error;
  return shared->sent;
}

void MailSender::ConnectAhead() {
  if (settings_.GetBool("メールを送信しない") || state_.cancel_requested ||
      settings_.GetBool("SendBeforeRead")) {
    return;
  }
  auto server = SendServer(settings_);
  // An unknown security word is passed over silently here; the send that follows logs it as its
  // error.
  if (!server) return;
  // Not awaited: the send that follows runs after it, on the same lane or once it is done.
  lane_call_ =
      smtp_lane_.Start([transport = transport_, server = *server, login = SendLogin(settings_)] {
        transport->ConnectAhead(server, login);
      });
}

void MailSender::SendDelay(Milliseconds ms, bool more_follow) {
  monitor_.AddRow("Delay", std::to_string(ms.count()) + Sjis("ms 待ち"));
  bool fired = false;
  EventLoop::TimerId timer = loop_.StartTimer(ms, false, [&fired] { fired = true; });
  // The pump's own limit is one second longer than the timer, so a 5000 ms delay normally ends by
  // the timer and by 6000 ms at the latest.
  loop_.PumpUntil(
      [&] { return fired || state_.cancel_requested || (state_.stop_requested && !more_follow); },
      ms + Milliseconds(1000));
  // The callback refers to the local flag, so after an early end by a stop the timer must not be
  // left to fire once this method has returned.
  loop_.StopTimer(timer);
}

void MailSender::PopBeforeSmtp() {
  if (settings_.GetText("SendBeforeReadPopServer") == settings_.GetText("POPサーバー")) return;
  monitor_.AddRow("SYS", "Send Before Read (SBP) " + Sjis("処理中"));
  auto server = PopBeforeSmtpServer(settings_);
  MailConnection connection(loop_, transport_);
  int count = 0;
  // A refused security word is folded into kConnectFailed without opening anything; the error text
  // below tests server again to tell the two cases apart.
  MailboxLogin::Status status =
      server ? connection.Open(*server,
                               {.user = settings_.GetText("SendBeforeReadUser"),
                                .password = settings_.GetText("SendBeforeReadPass")},
                               count)
             : MailboxLogin::Status::kConnectFailed;
  if (status == MailboxLogin::Status::kConnectFailed) {
    monitor_.AddRow("PBS", "POP Before SMTP Error");
    monitor_.AddText(server ? NetworkErrorText(Sjis("POPサーバーに接続できません"),
                                               connection.LastError(), kReceiveServerKeys)
                            : UnknownSecurityText("POP-Security"),
                     false, NaviColour::kErr);
    return;
  }
  // The login's result is not examined: the send goes ahead either way.
  monitor_.AddRow("PBS", Sjis("認証中"));
  monitor_.AddRow("PBS", Sjis("切断"));
  connection.Close();
}

bool MailSender::SendTest() {
  // With this setting on, or a cancel pending, Send would return early and SendMail would still
  // give true, so the test would report success with nothing sent. The values are kept to be put
  // back afterwards.
  const bool no_send = settings_.GetBool("メールを送信しない");
  const bool stop_requested = state_.stop_requested;
  const bool cancel_requested = state_.cancel_requested;
  settings_.SetBool("メールを送信しない", false);
  state_.stop_requested = false;
  state_.cancel_requested = false;
  // Spares the user the send delay before the result message appears.
  state_.no_send_delay = true;
  const bool sent = SendMail({.to = settings_.GetText("携帯電話のメールアドレス"),
                              .from = "tovi <" + settings_.GetText("Toviメールアドレス") + ">",
                              .subject = Sjis("送信テスト"),
                              .body = Sjis("このメールはToviから試験的に送信されました。このメール"
                                           "が届いていれば送信設定は問題ありません"),
                              .important = true});
  state_.no_send_delay = false;
  if (sent) ui_.ShowMessage(Sjis("送信しました\n\r携帯電話にメールが届いているか確認してください"));
  settings_.SetBool("メールを送信しない", no_send);
  state_.stop_requested = stop_requested;
  state_.cancel_requested = cancel_requested;
  return sent;
}

// Once copied, both server names are equal, and PopBeforeSmtp then returns without a login of its
// own.
void MailSender::CopyReceiveSettings() {
  settings_.SetText("SendBeforeReadPopServer", settings_.GetText("POPサーバー"));
  settings_.SetText("SendBeforeReadUser", settings_.GetText("POPアカウント"));
  settings_.SetText("SendBeforeReadPass", settings_.GetText("POPパスワード"));
  ui_.ShowMessage(Sjis("受信設定の内容をコピーしました"));
}

}  // namespace tovi
