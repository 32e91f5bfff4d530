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

std::string Suffix(int identity) { return identity <= 1 ? "" : std::to_string(identity); }

}  // namespace

int SendDelaySeconds(const SettingsStore& settings) {
  return std::clamp(settings.GetInt("連続送信時のディレイ"), 0, kLongestSendDelaySeconds);
}

std::string SenderIdentity(const SettingsStore& settings, int identity) {
  const std::string suffix = Suffix(identity);
  return FormatSender(settings.GetText("発信者の名前" + suffix),
                      settings.GetText("メール発信時のメールアドレス" + suffix));
}

std::string EnvelopeSender(const SettingsStore& settings) {
  for (const char* key : {"Errors-To", "Toviメールアドレス"}) {
    const std::string address = WithoutControlCharacters(settings.GetText(key));
    if (!TrimBlanks(address).empty()) return address;
  }
  return "";
}

std::string WithoutControlCharacters(std::string_view address) {
  std::string clean;
  clean.reserve(address.size());
  // Shift_JIS trail bytes are never below 0x40, so these bytes are never part of a character.
  for (char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) clean += c;
  }
  return clean;
}

std::string MailSender::HeaderLines(bool important) const {
  std::string lines = "X-Mailer: Tovi " + std::string(kVersionText) + " ";
  lines += "\r\nErrors-To: " + settings_.GetText("Errors-To");
  if (important && settings_.GetBool("重要なメールとして送信する")) lines += "\r\nX-Priority: 1";
  return lines;
}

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
    struct Shared {
      bool sent = false;
      SendError error;
    };
    auto shared = std::make_shared<Shared>();
    auto transport = transport_;
    const Credentials login = SendLogin(settings_);
    const EventLoop::BackgroundCall call =
        smtp_lane_.Start([shared, transport, server = *server, login, wire] {
          shared->sent = transport->Send(server, login, wire, shared->error);
        });
    const bool finished = loop_.Await(call, server->time_limit + kBackgroundSlack);
    sent = finished && shared->sent;
    error = finished ? shared->error
                     : SendError{.kind = MailFailure::kTemporary,
                                 .text = "the SMTP server did not answer in time"};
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
    SendDelay(Milliseconds(seconds * 1000LL), sent && mail.more_follow);
  }
  return sent ? SendOutcome::kSent : SendOutcome::kFailed;
}

void MailSender::ConnectAhead() {
  if (settings_.GetBool("メールを送信しない") || state_.cancel_requested ||
      settings_.GetBool("SendBeforeRead")) {
    return;
  }
  auto server = SendServer(settings_);
  if (!server) return;
  // Not awaited: the send that follows runs after it on the same lane.
  smtp_lane_.Start([transport = transport_, server = *server, login = SendLogin(settings_)] {
    transport->ConnectAhead(server, login);
  });
}

void MailSender::SendDelay(Milliseconds ms, bool more_follow) {
  monitor_.AddRow("Delay", std::to_string(ms.count()) + Sjis("ms 待ち"));
  bool fired = false;
  EventLoop::TimerId timer = loop_.StartTimer(ms, false, [&fired] { fired = true; });
  loop_.PumpUntil(
      [&] { return fired || state_.cancel_requested || (state_.stop_requested && !more_follow); },
      ms + Milliseconds(1000));
  loop_.StopTimer(timer);
}

void MailSender::PopBeforeSmtp() {
  if (settings_.GetText("SendBeforeReadPopServer") == settings_.GetText("POPサーバー")) return;
  monitor_.AddRow("SYS", "Send Before Read (SBP) " + Sjis("処理中"));
  auto server = PopBeforeSmtpServer(settings_);
  MailConnection connection(loop_, transport_);
  int count = 0;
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
  const bool no_send = settings_.GetBool("メールを送信しない");
  const bool stop_requested = state_.stop_requested;
  const bool cancel_requested = state_.cancel_requested;
  settings_.SetBool("メールを送信しない", false);
  state_.stop_requested = false;
  state_.cancel_requested = false;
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

void MailSender::CopyReceiveSettings() {
  settings_.SetText("SendBeforeReadPopServer", settings_.GetText("POPサーバー"));
  settings_.SetText("SendBeforeReadUser", settings_.GetText("POPアカウント"));
  settings_.SetText("SendBeforeReadPass", settings_.GetText("POPパスワード"));
  ui_.ShowMessage(Sjis("受信設定の内容をコピーしました"));
}

}  // namespace tovi
