#pragma once
// The relay's view of the mail servers: a mailbox session over POP3 or IMAP (log in, count,
// size, fetch, delete at close) and an SMTP send. Received mail arrives already decoded for the
// relay — subject and sender in Shift_JIS, the raw header block, and the body in Shift_JIS with its
// MIME structure (boundaries and part headers) left in place. Mail to send is handed over in
// Shift_JIS and encoded for the wire here. Every call blocks; the relay runs them on a worker while
// it pumps.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mailformat/fetched_mail.h"
#include "mailformat/wire_mail.h"
#include "platform/socket_waiter.h"

namespace tovi {

enum class MailSecurity {
  kNone,      // plain text
  kStartTls,  // STLS / STARTTLS before the login
  kTls,       // TLS from the first byte (POP3S, SMTPS)
};

// "none", "starttls" or "tls" in any letter case. Any other text gives `known` false, so the
// caller refuses it rather than guessing and sending a password in the clear.
struct ParsedSecurity {
  MailSecurity security = MailSecurity::kNone;
  bool known = true;
};
ParsedSecurity ParseMailSecurity(std::string_view text);

enum class ReceiveProtocol { kPop3, kImap };

// What a mailbox session over IMAP does beyond what POP3 offers.
struct ImapOptions {
  std::string folder = "INBOX";  // the folder relayed
  // Fetching leaves \Seen as it was; with this, MarkSeen sets it on relayed mail.
  bool mark_seen = false;
};

struct MailServer {
  std::string host;
  int port = 0;
  MailSecurity security = MailSecurity::kNone;
  std::string ca_file;  // an extra CA certificate to trust besides the system's; empty: none
  // A connection that makes no progress (or less than a few hundred bytes a second) for this
  // long is given up.
  std::chrono::seconds time_limit{30};
  // No one call (a login, a retrieval, a mail sent) takes longer than this.
  std::chrono::seconds call_limit{600};
  // A retrieved message holds at most this many bytes (0: no limit). A larger one is read as
  // its header and first lines (TOP), cut at the limit.
  std::size_t max_message_bytes = 0;
  ReceiveProtocol protocol = ReceiveProtocol::kPop3;  // of a receive server
  ImapOptions imap{};
};

// What kind of failure a call met: whether the same call may succeed later, and which exit code
// the command line gives for it.
enum class MailFailure {
  kNone,
  kTemporary,  // the connection failed or timed out, or the server answered 4xx
  kPermanent,  // the server refused this mail for good (5xx), or it has no usable address
  kSecurity,   // the TLS handshake or the server's certificate failed
};

// Why a mail was not accepted.
struct SendError {
  MailFailure kind = MailFailure::kNone;
  bool recipient_refused = false;  // the server refused the recipient's address itself
  std::string text{};
};

// A login. With a token command the password is not used: the command's standard output is an
// OAuth2 access token, asked for right before each login and sent by SASL OAUTHBEARER or
// XOAUTH2 (whichever the server offers); it is never kept beyond that login.
struct Credentials {
  std::string user{};  // SMTP: empty means no AUTH
  std::string password{};
  std::string token_command{};  // UTF-8
};

// A deletion the server refused after its Delete had returned: the message and the server's words.
struct RefusedDeletion {
  int number = 0;
  std::string reason{};
};

// One logged-in mailbox: a POP3 maildrop, or an IMAP folder whose messages are numbered as at
// the login and keep those numbers until the close.
class MailboxSession {
 public:
  virtual ~MailboxSession() = default;
  // Bytes of message `number` (1-based); negative on failure.
  virtual long MessageSize(int number) = 0;
  virtual bool Fetch(int number, FetchedMail& mail) = 0;
  // Marks the message; it is removed when the session closes, and the other messages keep
  // their numbers until then. A session may send the deletion together with its next command
  // and return true at once; the server's refusal then waits in TakeRefusedDeletions.
  virtual bool Delete(int number) = 0;
  // The deletions that later calls (at the latest the close) found refused, oldest first, each
  // handed out once. May be called from any thread, also while another call runs.
  virtual std::vector<RefusedDeletion> TakeRefusedDeletions() { return {}; }
  // Marks a relayed message as read where the mailbox keeps that (IMAP with mark_seen).
  virtual bool MarkSeen(int /*number*/) { return true; }
  // Ends the session; marked messages are removed now. Harmless when already closed.
  virtual void Close() = 0;
  // The text of the last failure.
  virtual std::string LastError() const = 0;
};

struct MailboxLogin {
  enum class Status { kLoggedIn, kConnectFailed, kLoginFailed, kTokenFailed };
  Status status = Status::kConnectFailed;
  int count = 0;                            // messages in the mailbox when logged in
  std::unique_ptr<MailboxSession> session;  // set when logged in
  // The unique id of each message, message 1 first: the POP3 UIDL, or "UIDVALIDITY/UID" of an
  // IMAP folder; nullopt when the server has none.
  std::optional<std::vector<std::string>> uidls;
  std::string error;                         // the failure's text
  MailFailure failure = MailFailure::kNone;  // set when the login did not succeed
};

// What a mailbox watch tells its owner, called on the watch's own thread.
struct WatchEvents {
  enum class State {
    kActive,       // the server will tell of new mail at once (IMAP IDLE)
    kRetrying,     // the connection failed or ended; tried again after `retry_in`
    kTokenFailed,  // the OAuth2 token command failed; tried again after `retry_in`
    kUnsupported,  // the server cannot push; the watch has ended
  };
  std::function<void()> new_mail{};  // a message arrived in the folder
  std::function<void(State state, const std::string& detail, std::chrono::seconds retry_in)>
      state{};
};

// How a watch paces itself: IDLE is issued anew this often (servers may drop an IDLE after 30
// minutes), and after a failure it waits `first_pause`, doubling up to `longest_pause`.
struct WatchTiming {
  std::chrono::seconds reissue{25 * 60};
  std::chrono::seconds first_pause{2};
  std::chrono::seconds longest_pause{300};
};

// A watch runs until it is destroyed; no event comes once the destructor has returned.
class MailboxWatch {
 public:
  virtual ~MailboxWatch() = default;
};

class MailTransport {
 public:
  virtual ~MailTransport() = default;
  // Logs in to the mailbox over the server's receive protocol.
  virtual MailboxLogin OpenMailbox(const MailServer& server, const Credentials& login) = 0;
  // Watches the receive server's folder for new mail on a connection of its own (IMAP IDLE);
  // nullptr where the transport cannot watch.
  virtual std::unique_ptr<MailboxWatch> WatchMailbox(const MailServer& /*server*/,
                                                     const Credentials& /*login*/,
                                                     WatchEvents /*events*/,
                                                     WatchTiming /*timing*/ = {}) {
    return nullptr;
  }
  // True when the server accepted the mail; otherwise `error` says why.
  virtual bool Send(const MailServer& server, const Credentials& login, const WireMail& mail,
                    SendError& error) = 0;
  // Sends over the connection kept open for this server and login, on the calling thread, every
  // wait on the server made through `waiter`. nullopt, with nothing sent, when no such
  // connection is open and free (another send is using it), or when it turns out to have been
  // closed by the server before it took any part of the mail: Send opens a connection then.
  virtual std::optional<bool> SendOverKeptConnection(const MailServer& /*server*/,
                                                     const Credentials& /*login*/,
                                                     const WireMail& /*mail*/, SendError& /*error*/,
                                                     SocketWaiter& /*waiter*/) {
    return std::nullopt;
  }
  // Opens the connection the next Send to this server and login will use, so that the mail can
  // be made ready meanwhile. A connection that fails so fails that Send with the same error, as
  // if it had been opened then; one already open is left to that Send to check.
  virtual void ConnectAhead(const MailServer& /*server*/, const Credentials& /*login*/) {}
};

// Who opens and logs in the connections to a plain server (no TLS, no OAuth2 token, no proxy in
// the environment): the program itself over a socket of its own, so that a relay between plain
// servers never loads libcurl, or libcurl as for every other server (tests run both).
enum class PlainLogins { kOwn, kLibrary };

// The transport over real servers (libcurl, and plain POP3 and SMTP logins of its own).
std::unique_ptr<MailTransport> MakeCurlMailTransport(PlainLogins plain_logins = PlainLogins::kOwn);

}  // namespace tovi
