#pragma once
// What the POP3 and SMTP logins over a plain socket of the program's own share: a connection
// made as libcurl makes one, lines sent and read within the login's time as libcurl counts it
// (the whole login within the connect time), and libcurl 7.88's words when the connection
// fails, so that a login reads the same whichever path made it.

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mail_stream.h"
#include "platform/mail_transport.h"
#include "platform/sasl_client.h"

namespace tovi {

class SocketLink;

// How a login of the program's own ended.
enum class PlainLoginEnd {
  kLoggedIn,
  kFailed,         // the error and the failure kind say why
  kLeftToLibrary,  // libcurl would use what only it speaks: the whole login is libcurl's
};

// Whether the plain path may log in to `server`: no TLS, no OAuth2 token, and no proxy in the
// environment that libcurl would use for `scheme` ("pop3", "smtp").
bool MayLogInPlainly(const MailServer& server, const Credentials& login, std::string_view scheme);

// Whether a POP3 mailbox (`sending` false) or an SMTP server is reached without libcurl by a
// transport that logs in to plain servers itself; TLS, a token, IMAP or a proxy need libcurl.
bool ReachedWithoutLibcurl(const MailServer& server, const Credentials& login, bool sending);

// "250-KEYWORD" or "250 KEYWORD" in an EHLO answer, or "KEYWORD" in a POP3 capability list (RFC
// 2449), in any letter case.
bool OffersKeyword(std::string_view line, std::string_view keyword);

// A login's connection: the stream over a socket of the program's own, and the times libcurl
// would give the login.
class LoginExchange {
 public:
  using Clock = MailStream::Clock;

  // Connects to the server; false with error() set when that failed.
  bool Connect(const MailServer& server);

  // Sends `line` and CR LF; false with error() set.
  bool Send(std::string_view line);
  // Sends a line that carries a secret, its CR LF included; `line` is wiped once sent.
  bool SendSecret(std::string& line);
  // The next line from the server without its CR LF; false with error() set.
  bool ReadLine(std::string& line);
  // The connection is given up and closed, the server told nothing more.
  void Close() { stream_.reset(); }
  // Says QUIT, waits a moment for the answer and closes: the login is left to libcurl.
  void Quit();

  const std::string& error() const { return error_; }
  MailStream TakeStream() { return std::move(*stream_); }

 private:
  // Why the last read or write failed.
  void NoteFailure(std::string_view connection_failure);

  Clock::time_point start_{};
  Clock::time_point deadline_{};
  SocketLink* link_ = nullptr;  // the stream's
  std::optional<MailStream> stream_;
  std::string error_;
};

// A reply to a SASL step as the protocol's reader classes it.
enum class SaslReply {
  kChallenge,  // POP3 "+ ...", SMTP 334: the text after `challenge_prefix` characters
  kSuccess,    // POP3 +OK, SMTP 235
  kOther,      // a refusal, or anything else
  kFailed,     // the connection failed (the exchange's error says why)
};
enum class SaslEnd { kLoggedIn, kDenied, kConnectionFailed, kLeftToLibrary };

// One SASL login after a bare "AUTH <name>", as libcurl answers it: a success before the last
// step, or a challenge after it, fails the login; a challenge the mechanism cannot answer leaves
// the login to libcurl (which would cancel it and try the next mechanism). The caller says QUIT
// then. `next` reads the next reply into its line.
SaslEnd RunSasl(LoginExchange& exchange, SaslMechanism mechanism, const Credentials& login,
                std::size_t challenge_prefix,
                const std::function<SaslReply(std::string& line)>& next);

// `parts` joined and ended by CR LF, made in one piece so that a secret among them leaves no
// copy behind in memory given back.
std::string CommandLine(std::initializer_list<std::string_view> parts);

// The words of `text` between blanks.
std::vector<std::string_view> BlankSeparatedWords(std::string_view text);

// The host name libcurl says EHLO with when the URL names no domain: the machine's name up to
// its first dot, or "localhost" when it has none.
std::string LocalHostName();

// The text after a challenge's first `prefix_size` characters, blanks around it left out, as
// libcurl reads a SASL challenge.
std::string_view ChallengeText(std::string_view line, std::size_t prefix_size);

}  // namespace tovi
