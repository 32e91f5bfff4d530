// The mail transport over real servers with libcurl: POP3, IMAP and SMTP, each plain, with
// STARTTLS or with TLS from the first byte; certificates are always verified.

#include <curl/curl.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "mailformat/mail_address.h"
#include "mailformat/message_compose.h"
#include "mailformat/message_decode.h"
#include "platform/curl_mail_handle.h"
#include "platform/curl_setup.h"
#include "platform/files.h"
#include "platform/imap_idle_watch.h"
#include "platform/imap_session.h"
#include "platform/mail_transport.h"
#include "platform/smtp_dialogue.h"
#include "platform/transfer_limits.h"
#include "text/lenient_number.h"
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

size_t AppendToString(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// A retrieval kept up to a byte limit. Bytes past it are dropped, so that memory stays bounded
// whatever the server sends; once `give_up_after` bytes came the transfer is abandoned (a server
// that lied about the size, or one that never ends).
struct BoundedCollector {
  std::string* out;
  std::size_t limit;  // 0: none
  std::size_t give_up_after;
  std::size_t received = 0;
  bool cut = false;
  bool out_of_memory = false;
};

size_t CollectBounded(char* data, size_t size, size_t count, void* target) {
  auto* collector = static_cast<BoundedCollector*>(target);
  const std::size_t length = size * count;
  collector->received += length;
  const std::size_t stored = collector->out->size();
  const std::size_t room = collector->limit == 0       ? length
                           : collector->limit > stored ? collector->limit - stored
                                                       : 0;
  try {
    collector->out->append(data, std::min(room, length));
  } catch (const std::bad_alloc&) {
    collector->out_of_memory = true;
    return 0;  // no exception may cross libcurl; the transfer fails instead
  }
  if (length > room) collector->cut = true;
  const bool give_up = collector->limit != 0 && collector->received > collector->give_up_after;
  return give_up ? 0 : length;
}

// The lines of the body a message too large to retrieve whole is read with: its header and
// the first part, which is all that reaches a phone.
constexpr int kTopLines = 4000;
// A mailbox listing ("n size" per message) longer than this is no mailbox's.
constexpr std::size_t kMaxListingBytes = 16 << 20;

class CurlPop3Session : public MailboxSession {
 public:
  CurlPop3Session(std::unique_ptr<MailHandle> easy, std::string base_url, std::map<int, long> sizes,
                  long local_port, std::size_t max_message_bytes)
      : easy_(std::move(easy)),
        base_url_(std::move(base_url)),
        sizes_(std::move(sizes)),
        local_port_(local_port),
        max_message_bytes_(max_message_bytes) {
    curl_easy_setopt(easy_->get(), CURLOPT_PREREQFUNCTION, &CurlPop3Session::CheckConnection);
    curl_easy_setopt(easy_->get(), CURLOPT_PREREQDATA, this);
  }
  ~CurlPop3Session() override { Close(); }

  long MessageSize(int number) override {
    std::lock_guard lock(mutex_);
    auto it = sizes_.find(number);
    if (it != sizes_.end()) return it->second;
    error_ = "no message " + std::to_string(number);
    return -1;
  }

  bool Fetch(int number, FetchedMail& mail) override {
    std::lock_guard lock(mutex_);
    try {
      return FetchWithinLimit(number, mail);
    } catch (const std::bad_alloc&) {
      error_ = "not enough memory for message " + std::to_string(number);
      return false;
    }
  }

  bool Delete(int number) override {
    std::lock_guard lock(mutex_);
    return Run(std::to_string(number), "DELE", nullptr);
  }

  void Close() override {
    std::lock_guard lock(mutex_);
    if (easy_) easy_->Cleanup();
    easy_.reset();
  }

  std::string LastError() const override {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  bool FetchWithinLimit(int number, FetchedMail& mail) {
    auto listed = sizes_.find(number);
    const long limit = static_cast<long>(max_message_bytes_);
    if (limit > 0 && listed != sizes_.end() && listed->second > limit) {
      return FetchStart(number, listed->second, mail);
    }
    std::string raw;
    // A listed size may be rough: a little more than the limit is read on, and cut.
    BoundedCollector collector{&raw, max_message_bytes_,
                               max_message_bytes_ + max_message_bytes_ / 4};
    if (!CollectInStep(std::to_string(number), nullptr, collector)) {
      if (collector.cut) {
        error_ = "message " + std::to_string(number) + " is larger than MaxMailBytes (" +
                 std::to_string(max_message_bytes_) + " bytes) though listed smaller";
      }
      return false;
    }
    // libcurl ends a retrieval at end of file as it does at the closing dot, so a message cut
    // short by a dropped connection would pass for whole. One shorter than its listed size is
    // checked: a connection still answering shows that the closing dot came (a server may list
    // sizes only roughly).
    const bool short_of_listing =
        listed == sizes_.end() || static_cast<long>(raw.size()) < listed->second;
    if (short_of_listing && !Run("", "NOOP", nullptr)) {
      error_ = "the POP3 connection ended in the middle of message " + std::to_string(number);
      return false;
    }
    mail = DecodeReceivedMail(raw);
    if (collector.cut) mail.cut_from_size = static_cast<long>(collector.received);
    return true;
  }

  // The header and first lines of a message larger than the limit, cut at the limit.
  bool FetchStart(int number, long listed_size, FetchedMail& mail) {
    std::string raw;
    BoundedCollector collector{&raw, max_message_bytes_, 2 * max_message_bytes_};
    const std::string command = "TOP " + std::to_string(number) + " " + std::to_string(kTopLines);
    if (!CollectInStep("", command.c_str(), collector)) {
      error_ = "message " + std::to_string(number) + " is larger than MaxMailBytes (" +
               std::to_string(max_message_bytes_) +
               " bytes), and its start (TOP) could not be read: " + error_;
      return false;
    }
    mail = DecodeReceivedMail(raw);
    mail.cut_from_size = listed_size;
    return true;
  }

  // Run with an answer collected; a collection abandoned midway ends the session, whose
  // connection is then out of step.
  bool CollectInStep(const std::string& message, const char* command, BoundedCollector& collector) {
    if (Run(message, command, &collector)) return true;
    if (collector.out_of_memory || collector.cut) easy_.reset();
    if (collector.out_of_memory) throw std::bad_alloc();
    return false;
  }

  // One command on the session's connection; `message` is the number the command names, or
  // empty for a command that names none. A command with a `body` collects its answer.
  bool Run(const std::string& message, const char* command, BoundedCollector* body) {
    if (!easy_) {
      error_ = "the POP3 session is closed";
      return false;
    }
    CURL* curl = easy_->get();
    std::string sink;
    curl_easy_setopt(curl, CURLOPT_URL, (base_url_ + "/" + message).c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command);
    curl_easy_setopt(curl, CURLOPT_NOBODY, body ? 0L : 1L);
    if (body) {
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectBounded);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    } else {
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendToString);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    }
    replaced_ = false;
    CURLcode code = easy_->Perform(error_);
    if (replaced_) {
      error_ = "the POP3 connection was lost; nothing more is done in this session";
      easy_.reset();  // a dropped connection removes nothing; the next tick starts afresh
      return false;
    }
    return code == CURLE_OK;
  }

  // Refuses to send anything over a connection other than the one the session logged in on.
  static int CheckConnection(void* self, char*, char*, int, int local_port) {
    auto* session = static_cast<CurlPop3Session*>(self);
    if (local_port == session->local_port_) return CURL_PREREQFUNC_OK;
    session->replaced_ = true;
    return CURL_PREREQFUNC_ABORT;
  }

  mutable std::mutex mutex_;
  std::unique_ptr<MailHandle> easy_;
  std::string base_url_;
  std::map<int, long> sizes_;
  long local_port_;
  std::size_t max_message_bytes_;
  bool replaced_ = false;
  std::string error_;
};

// The LIST answer "n size" per line.
std::map<int, long> ParseListing(const std::string& listing) {
  std::map<int, long> sizes;
  for (const std::string& line : SplitLines(listing)) {
    std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    auto number = ParseInt(line.substr(0, blank));
    auto size = ParseInt(line.substr(blank + 1));
    if (number && size) sizes[*number] = *size;
  }
  return sizes;
}

// The UIDL answer "n id" per line, as ids by message number for messages 1 to `count`; nullopt
// when a message lacks its id, so that no message is ever taken for another.
std::optional<std::vector<std::string>> ParseUidls(const std::string& listing, int count) {
  std::vector<std::string> ids(static_cast<std::size_t>(count));
  for (const std::string& line : SplitLines(listing)) {
    std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    auto number = ParseInt(line.substr(0, blank));
    if (!number || *number < 1 || *number > count) continue;
    ids[*number - 1] = std::string(TrimBlanks(std::string_view(line).substr(blank + 1)));
  }
  for (const std::string& id : ids) {
    if (id.empty()) return std::nullopt;
  }
  return ids;
}

// A command on the mailbox as a whole (the listing, or `command` such as UIDL), its answer in
// `answer`; logs in first when the handle has no connection yet.
CURLcode Request(MailHandle& easy, const std::string& base_url, const char* command,
                 std::string& answer, std::string& error) {
  CURL* curl = easy.get();
  BoundedCollector collector{&answer, kMaxListingBytes, kMaxListingBytes};
  curl_easy_setopt(curl, CURLOPT_URL, (base_url + "/").c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectBounded);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &collector);
  return easy.Perform(error);
}

class CurlMailTransport : public MailTransport {
 public:
  MailboxLogin OpenMailbox(const MailServer& server, const Credentials& login) override {
    MailboxLogin result;
    auto easy = PrepareMailboxLogin(server, login, result);
    if (!easy) return result;
    if (server.protocol == ReceiveProtocol::kImap) return OpenImapMailbox(std::move(easy), server);
    return OpenPop3(std::move(easy), server);
  }

  bool Send(const MailServer& server, const Credentials& login, const WireMail& mail,
            SendError& error) override;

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

  static MailboxLogin OpenPop3(std::unique_ptr<MailHandle> easy, const MailServer& server) {
    MailboxLogin result;
    const std::string base_url = ServerUrl(server, "pop3", "pop3s");
    CURL* curl = easy->get();
    // The unique ids first: a server without UIDL answers an error, on which libcurl drops the
    // connection, and the listing then takes a connection of its own.
    std::string uidl_listing;
    CURLcode code = Request(*easy, base_url, "UIDL", uidl_listing, result.error);
    const bool has_uidl = code == CURLE_OK;
    if (code == CURLE_LOGIN_DENIED) {
      result.status = MailboxLogin::Status::kLoginFailed;
      if (!easy->server_refusal().empty()) result.error = easy->server_refusal();
      result.failure = MailFailure::kTemporary;
      return result;
    }
    std::string listing;
    if (!IsConnectionFailure(code)) code = Request(*easy, base_url, nullptr, listing, result.error);
    if (code != CURLE_OK) {
      if (code == CURLE_LOGIN_DENIED) result.status = MailboxLogin::Status::kLoginFailed;
      result.failure = FailureOf(code);
      return result;
    }
    result.error.clear();
    long local_port = 0;
    curl_easy_getinfo(curl, CURLINFO_LOCAL_PORT, &local_port);
    std::map<int, long> sizes = ParseListing(listing);
    result.status = MailboxLogin::Status::kLoggedIn;
    result.count = static_cast<int>(sizes.size());
    if (has_uidl) result.uidls = ParseUidls(uidl_listing, result.count);
    result.session = std::make_unique<CurlPop3Session>(std::move(easy), base_url, std::move(sizes),
                                                       local_port, server.max_message_bytes);
    return result;
  }

  bool OpenSmtp(const MailServer& server, const Credentials& login, const std::string& key,
                SendError& error);
  void CloseSmtp() {
    smtp_dialogue_.reset();
    smtp_.reset();
    smtp_key_.clear();
  }

  std::mutex smtp_mutex_;
  std::unique_ptr<MailHandle> smtp_;
  std::unique_ptr<SmtpDialogue> smtp_dialogue_;
  std::string smtp_key_;
};

bool CurlMailTransport::Send(const MailServer& server, const Credentials& login,
                             const WireMail& mail, SendError& error) {
  error = SendError{};
  if (!IsPlainHost(server.host)) {
    error = {.kind = MailFailure::kTemporary, .text = "not a host name: " + server.host};
    return false;
  }
  const std::string from =
      EnvelopeAddress(mail.envelope_from.empty() ? mail.from : mail.envelope_from);
  const std::string to = EnvelopeAddress(mail.to);
  if (!IsEnvelopeAddress(from) || to.empty() || !IsEnvelopeAddress(to)) {
    error = {.kind = MailFailure::kPermanent,
             .recipient_refused = IsEnvelopeAddress(from),
             .text = "not a mail address: " + (IsEnvelopeAddress(from) ? to : from)};
    return false;
  }
  const std::string message = ComposeWireMail(mail, std::chrono::system_clock::now());
  std::lock_guard lock(smtp_mutex_);
  // One connection per server and login, so that consecutive pieces go over one connection.
  const std::string key = ServerUrl(server, "smtp", "smtps") + "\n" + server.ca_file + "\n" +
                          std::to_string(static_cast<int>(server.security)) + "\n" + login.user +
                          "\n" + login.password + "\n" + login.token_command;
  for (;;) {
    // A kept connection that the server has closed since (it times out idle connections
    // between ticks) is replaced; so is one found closed at the first command, before the
    // server took any part of the mail.
    const bool kept = smtp_ && key == smtp_key_ && smtp_dialogue_->LooksAlive();
    if (!kept && !OpenSmtp(server, login, key, error)) return false;
    const SmtpDialogue::Outcome outcome = smtp_dialogue_->SendMail(from, to, message, error.text);
    if (outcome == SmtpDialogue::Outcome::kAccepted) return true;
    error.kind = outcome == SmtpDialogue::Outcome::kRefused ? MailFailure::kPermanent
                                                            : MailFailure::kTemporary;
    error.recipient_refused = smtp_dialogue_->refused_step() == "RCPT TO";
    // A refused mail may leave the session in any state: start afresh next time.
    CloseSmtp();
    if (!kept || outcome != SmtpDialogue::Outcome::kConnectionLost) return false;
  }
}

bool CurlMailTransport::OpenSmtp(const MailServer& server, const Credentials& login,
                                 const std::string& key, SendError& error) {
  CloseSmtp();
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
  smtp_dialogue_ = std::make_unique<SmtpDialogue>(curl, easy->offers_pipelining(),
                                                  server.time_limit, server.call_limit);
  smtp_ = std::move(easy);
  smtp_key_ = key;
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

std::unique_ptr<MailTransport> MakeCurlMailTransport() {
  return std::make_unique<CurlMailTransport>();
}

}  // namespace tovi
