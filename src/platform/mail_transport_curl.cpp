// The mail transport over real servers with libcurl: POP3, IMAP and SMTP, each plain, with
// STARTTLS or with TLS from the first byte; certificates are always verified.

#include <curl/curl.h>

#include <mutex>
#include <optional>
#include <utility>

#include "mailformat/mail_address.h"
#include "mailformat/message_compose.h"
#include "platform/curl_link.h"
#include "platform/curl_mail_handle.h"
#include "platform/curl_setup.h"
#include "platform/imap_idle_watch.h"
#include "platform/imap_session.h"
#include "platform/mail_transport.h"
#include "platform/plain_login.h"
#include "platform/pop3_session.h"
#include "platform/smtp_dialogue.h"
#include "platform/smtp_login.h"
#include "text/sjis.h"

namespace tovi {
namespace {

// An envelope address goes into an SMTP command line as it is: a line break in it (the sender
// of a received mail is outside input) would add commands of its own. An empty one is the null
// sender, as for a mail without a From line.
bool IsEnvelopeAddress(std::string_view address) {
  for (char c : address) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '<' || c == '>') return false;
  }
  return true;
}

class CurlMailTransport : public MailTransport {
 public:
  explicit CurlMailTransport(PlainLogins plain_logins) : plain_logins_(plain_logins) {}

  MailboxLogin OpenMailbox(const MailServer& server, const Credentials& login) override {
    if (server.protocol == ReceiveProtocol::kPop3 && IsPlainHost(server.host) &&
        plain_logins_ == PlainLogins::kOwn && MayLogInPlainly(server, login, "pop3")) {
      if (std::optional<MailboxLogin> plain = OpenPlainPop3Mailbox(server, login)) {
        return std::move(*plain);
      }
    }
    MailboxLogin result;
    auto easy = PrepareMailboxLogin(server, login, result);
    if (!easy) return result;
    if (server.protocol == ReceiveProtocol::kImap) return OpenImapMailbox(std::move(easy), server);
    return OpenPop3Mailbox(std::move(easy), server);
  }

  bool Send(const MailServer& server, const Credentials& login, const WireMail& mail,
            SendError& error) override;
  std::optional<bool> SendOverKeptConnection(const MailServer& server, const Credentials& login,
                                             const WireMail& mail, SendError& error,
                                             SocketWaiter& waiter) override;
  void ConnectAhead(const MailServer& server, const Credentials& login) override;

  std::unique_ptr<MailboxWatch> WatchMailbox(const MailServer& server, const Credentials& login,
                                             WatchEvents events, WatchTiming timing) override {
    if (server.protocol != ReceiveProtocol::kImap || !IsPlainHost(server.host)) return nullptr;
    return StartImapIdleWatch(server, login, std::move(events), timing);
  }

 private:
  // The handle of a mailbox login, set up and signed in; nullptr with `result` telling why.
  static std::unique_ptr<MailHandle> PrepareMailboxLogin(const MailServer& server,
                                                         const Credentials& login,
                                                         MailboxLogin& result) {
    if (!IsPlainHost(server.host)) {
      result.error = "not a host name: " + server.host;
      result.failure = MailFailure::kTemporary;
      return nullptr;
    }
    auto easy = std::make_unique<MailHandle>();
    if (!easy->Configure(server, result.error)) {
      result.failure = MailFailure::kSecurity;
      return nullptr;
    }
    if (!easy->SignIn(login, result.error)) {
      result.status = MailboxLogin::Status::kTokenFailed;
      result.failure = MailFailure::kTemporary;
      return nullptr;
    }
    return easy;
  }

  // One SMTP connection: libcurl's handle, which greeted, secured and logged in (none when the
  // program's own login did), and the mail dialogue over it.
  struct SmtpConnection {
    std::unique_ptr<MailHandle> handle;
    std::unique_ptr<SmtpDialogue> dialogue;
    std::string key;
    bool open() const { return dialogue != nullptr; }
    void Close() {
      dialogue.reset();
      handle.reset();
      key.clear();
    }
  };
  // A mail's envelope addresses and wire form.
  struct PreparedMail {
    std::string from;
    std::string to;
    std::string message;
  };
  // False, with `error` saying why, for a mail no server may be given.
  static bool Prepare(const MailServer& server, const WireMail& mail, PreparedMail& prepared,
                      SendError& error);
  bool OpenSmtp(const MailServer& server, const Credentials& login, const std::string& key,
                SmtpConnection& connection, SendError& error);
  // Over a socket of the program's own; nullopt, with nothing left open, when the login is
  // libcurl's to make.
  static std::optional<bool> OpenPlainSmtp(const MailServer& server, const Credentials& login,
                                           const std::string& key, SmtpConnection& connection,
                                           SendError& error);
  // Sends over `connection`, opening it when it is not open for `key`; a kept one the server has
  // closed since is replaced, and so is one found closed at the first command, before the
  // server took any part of the mail.
  bool SendOver(SmtpConnection& connection, const MailServer& server, const Credentials& login,
                const std::string& key, const PreparedMail& prepared, SendError& error);
  // What a mail that was not accepted met; the connection is not used again after it.
  static void NoteFailure(SmtpDialogue::Outcome outcome, SmtpConnection& connection,
                          SendError& error);
  // The failure of the connection opened ahead for `key`, handed out once.
  std::optional<SendError> TakeAheadFailure(const std::string& key);

  const PlainLogins plain_logins_;
  std::mutex smtp_mutex_;
  SmtpConnection kept_;
  // The kept connection is in a mail's exchange on the thread of SendOverKeptConnection, which
  // waits for the server with the lock let go: no one else may touch it meanwhile.
  bool kept_busy_ = false;
  // Why the last connection opened ahead failed, for the next Send to the same key to report.
  std::optional<SendError> ahead_failure_;
  std::string ahead_failure_key_;
};

// What tells one SMTP connection from another: consecutive pieces to the same server and login
// go over one connection.
std::string SmtpKey(const MailServer& server, const Credentials& login) {
  return ServerUrl(server, "smtp", "smtps") + "\n" + server.ca_file + "\n" +
         std::to_string(static_cast<int>(server.security)) + "\n" + login.user + "\n" +
         login.password + "\n" + login.token_command;
}

std::optional<SendError> CurlMailTransport::TakeAheadFailure(const std::string& key) {
  std::lock_guard lock(smtp_mutex_);
  std::optional<SendError> failure = std::exchange(ahead_failure_, std::nullopt);
  if (ahead_failure_key_ != key) return std::nullopt;
  return failure;
}

void CurlMailTransport::ConnectAhead(const MailServer& server, const Credentials& login) {
  if (!IsPlainHost(server.host)) return;  // Send refuses it with its own words
  const std::string key = SmtpKey(server, login);
  std::lock_guard lock(smtp_mutex_);
  ahead_failure_.reset();
  if (kept_busy_ || (kept_.open() && key == kept_.key)) return;
  SendError error;
  if (OpenSmtp(server, login, key, kept_, error)) return;
  ahead_failure_ = std::move(error);
  ahead_failure_key_ = key;
}

bool CurlMailTransport::Prepare(const MailServer& server, const WireMail& mail,
                                PreparedMail& prepared, SendError& error) {
  if (!IsPlainHost(server.host)) {
    error = {.kind = MailFailure::kTemporary, .text = "not a host name: " + server.host};
    return false;
  }
  prepared.from = EnvelopeAddress(mail.envelope_from.empty() ? mail.from : mail.envelope_from);
  prepared.to = EnvelopeAddress(mail.to);
  const std::string& from = prepared.from;
  const std::string& to = prepared.to;
  if (!IsEnvelopeAddress(from) || to.empty() || !IsEnvelopeAddress(to)) {
    error = {.kind = MailFailure::kPermanent,
             .recipient_refused = IsEnvelopeAddress(from),
             .text = "not a mail address: " + (IsEnvelopeAddress(from) ? to : from)};
    return false;
  }
  prepared.message = ComposeWireMail(mail, std::chrono::system_clock::now());
  return true;
}

bool CurlMailTransport::Send(const MailServer& server, const Credentials& login,
                             const WireMail& mail, SendError& error) {
  error = SendError{};
  const std::string key = SmtpKey(server, login);
  // Taken whatever this send finds, so that it never outlives the mail it was opened for.
  std::optional<SendError> ahead_failure = TakeAheadFailure(key);
  PreparedMail prepared;
  if (!Prepare(server, mail, prepared, error)) return false;
  std::unique_lock lock(smtp_mutex_);
  if (ahead_failure) {
    error = std::move(*ahead_failure);
    return false;
  }
  if (kept_busy_) {
    // A send started while another mail's exchange waits for the server goes over a connection
    // of its own: the two transactions cannot share one.
    lock.unlock();
    SmtpConnection own;
    return SendOver(own, server, login, key, prepared, error);
  }
  return SendOver(kept_, server, login, key, prepared, error);
}

std::optional<bool> CurlMailTransport::SendOverKeptConnection(const MailServer& server,
                                                              const Credentials& login,
                                                              const WireMail& mail,
                                                              SendError& error,
                                                              SocketWaiter& waiter) {
  const std::string key = SmtpKey(server, login);
  {
    std::lock_guard lock(smtp_mutex_);
    if (kept_busy_ || !kept_.open() || key != kept_.key || !kept_.dialogue->LooksAlive()) {
      return std::nullopt;
    }
    // With the connection open for this key, a failure noted ahead was another key's.
    ahead_failure_.reset();
    kept_busy_ = true;
  }
  error = SendError{};
  std::optional<bool> sent = false;
  PreparedMail prepared;
  if (Prepare(server, mail, prepared, error)) {
    SmtpDialogue& dialogue = *kept_.dialogue;
    dialogue.set_waiter(&waiter);
    const SmtpDialogue::Outcome outcome =
        dialogue.SendMail(prepared.from, prepared.to, prepared.message, error.text);
    dialogue.set_waiter(nullptr);
    if (outcome == SmtpDialogue::Outcome::kAccepted) {
      sent = true;
    } else {
      NoteFailure(outcome, kept_, error);
      if (outcome == SmtpDialogue::Outcome::kConnectionLost) sent = std::nullopt;
    }
  }
  std::lock_guard lock(smtp_mutex_);
  kept_busy_ = false;
  return sent;
}

bool CurlMailTransport::SendOver(SmtpConnection& connection, const MailServer& server,
                                 const Credentials& login, const std::string& key,
                                 const PreparedMail& prepared, SendError& error) {
  for (;;) {
    // A kept connection that the server has closed since (it times out idle connections
    // between ticks) is replaced; so is one found closed at the first command, before the
    // server took any part of the mail.
    const bool kept =
        connection.open() && key == connection.key && connection.dialogue->LooksAlive();
    if (!kept && !OpenSmtp(server, login, key, connection, error)) return false;
    const SmtpDialogue::Outcome outcome =
        connection.dialogue->SendMail(prepared.from, prepared.to, prepared.message, error.text);
    if (outcome == SmtpDialogue::Outcome::kAccepted) return true;
    NoteFailure(outcome, connection, error);
    if (!kept || outcome != SmtpDialogue::Outcome::kConnectionLost) return false;
  }
}

void CurlMailTransport::NoteFailure(SmtpDialogue::Outcome outcome, SmtpConnection& connection,
                                    SendError& error) {
  error.kind = outcome == SmtpDialogue::Outcome::kRefused ? MailFailure::kPermanent
                                                          : MailFailure::kTemporary;
  error.recipient_refused = connection.dialogue->refused_step() == "RCPT TO";
  // A refused mail may leave the session in any state: start afresh next time.
  connection.Close();
}

std::optional<bool> CurlMailTransport::OpenPlainSmtp(const MailServer& server,
                                                     const Credentials& login,
                                                     const std::string& key,
                                                     SmtpConnection& connection, SendError& error) {
  LoginExchange exchange;
  const SmtpPlainLogin outcome = LogInSmtp(exchange, server, login);
  if (outcome.end == PlainLoginEnd::kLeftToLibrary) return std::nullopt;
  if (outcome.end == PlainLoginEnd::kFailed) {
    error.text = outcome.error;
    error.kind = MailFailure::kTemporary;
    return false;
  }
  connection.dialogue = std::make_unique<SmtpDialogue>(
      exchange.TakeStream(), outcome.offers, server.time_limit, server.call_limit);
  connection.key = key;
  return true;
}

bool CurlMailTransport::OpenSmtp(const MailServer& server, const Credentials& login,
                                 const std::string& key, SmtpConnection& connection,
                                 SendError& error) {
  connection.Close();
  if (plain_logins_ == PlainLogins::kOwn && MayLogInPlainly(server, login, "smtp")) {
    if (const std::optional<bool> opened = OpenPlainSmtp(server, login, key, connection, error)) {
      return *opened;
    }
  }
  auto easy = std::make_unique<MailHandle>();
  if (!easy->Configure(server, error.text)) {
    error.kind = MailFailure::kSecurity;
    return false;
  }
  CURL* curl = easy->get();
  curl_easy_setopt(curl, CURLOPT_URL, ServerUrl(server, "smtp", "smtps").c_str());
  // libcurl greets, secures and logs in; the mail transaction is the dialogue's.
  curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
  if (!login.user.empty() && !easy->SignIn(login, error.text)) {
    error.kind = MailFailure::kTemporary;
    return false;
  }
  // A refused login is the settings' fault, not the mail's: it is tried again later.
  if (const CURLcode code = easy->Perform(error.text); code != CURLE_OK) {
    error.kind = FailureOf(code);
    return false;
  }
  connection.dialogue = std::make_unique<SmtpDialogue>(
      MailStream(LinkOver(curl)),
      SmtpDialogue::Offers{easy->offers_pipelining(), easy->offers_chunking()}, server.time_limit,
      server.call_limit);
  connection.handle = std::move(easy);
  connection.key = key;
  return true;
}

}  // namespace

ParsedSecurity ParseMailSecurity(std::string_view text) {
  std::string_view trimmed = TrimBlanks(text);
  if (trimmed.empty() || SjisEqualsNoCase(trimmed, "none")) return {MailSecurity::kNone, true};
  if (SjisEqualsNoCase(trimmed, "starttls")) return {MailSecurity::kStartTls, true};
  if (SjisEqualsNoCase(trimmed, "tls")) return {MailSecurity::kTls, true};
  return {MailSecurity::kNone, false};
}

std::unique_ptr<MailTransport> MakeCurlMailTransport(PlainLogins plain_logins) {
  return std::make_unique<CurlMailTransport>(plain_logins);
}

}  // namespace tovi
