/*
 * Carries the line-based part of a mail login over a plain socket, from deciding whether a login
 * may go this way to the SASL exchange itself. LoginExchange::Connect has to succeed first, as it
 * sets the deadline and the stream that sending, reading and quitting rely on. RunSasl then
 * alternates between the caller's `next`, which reads and classifies a reply, and SendSecret,
 * which sends the answer. A failed connect, send or read leaves its reason in `error_`.
 */
#include "platform/plain_login.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/plain_connect.h"
#include "platform/secret_wipe.h"
#include "platform/socket_link.h"
#include "platform/transfer_limits.h"
#include "text/sjis.h"

namespace tovi {
namespace {

// A line longer than this is no mail server's.
constexpr std::size_t kMaxLineBytes = 64 * 1024;
// How long a QUIT before handing the login to libcurl waits for its answer.
constexpr std::chrono::milliseconds kQuitWait{500};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// libcurl looks for the lower-case name first and then the upper-case one; any of them set,
// even empty, leaves the connection to libcurl, which also knows NO_PROXY.
bool ProxyInEnvironment(std::string_view scheme) {
  // For "smtp" the names checked are smtp_proxy, SMTP_PROXY, all_proxy and ALL_PROXY.
  const std::string lower = std::string(scheme) + "_proxy";
  std::string upper = lower;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& name :
       {lower, upper, std::string("all_proxy"), std::string("ALL_PROXY")}) {
    if (std::getenv(name.c_str()) != nullptr) return true;
  }
  return false;
}

// A line break in a user name or a password would end the command it goes in; such a login is
// left to libcurl, as it was before.
bool FitsInACommand(std::string_view text) {
  // The length is given because the set holds a NUL, at which a view made from the pointer alone
  // would end.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace

bool MayLogInPlainly(const MailServer& server, const Credentials& login, std::string_view scheme) {
  return server.security == MailSecurity::kNone && login.token_command.empty() &&
         FitsInACommand(login.user) && FitsInACommand(login.password) &&
         !ProxyInEnvironment(scheme);
}

bool ReachedWithoutLibcurl(const MailServer& server, const Credentials& login, bool sending) {
  // For receiving, only POP3 is spoken here; any other protocol stays with libcurl.
  if (!sending && server.protocol != ReceiveProtocol::kPop3) return false;
  return MayLogInPlainly(server, login, sending ? "smtp" : "pop3");
}

bool OffersKeyword(std::string_view line, std::string_view keyword) {
  // Takes off an SMTP reply prefix only when the rest has exactly the keyword's length:
  // "250-STARTTLS" is 4 + 8 = 12 bytes and is compared as "STARTTLS". A line without the prefix is
  // compared whole.
  if (line.size() == 4 + keyword.size() && line.starts_with("250") &&
      (line[3] == '-' || line[3] == ' ')) {
    line.remove_prefix(4);
  }
  return SjisEqualsNoCase(line, keyword);
}

// `challenge_prefix` is the number of bytes before the challenge in a reply line, 4 for one
// starting "334 ". kLeftToLibrary means that the client had no response to a challenge; the
// exchange is then still open on the server's side.
SaslEnd RunSasl(LoginExchange& exchange, SaslMechanism mechanism, const Credentials& login,
                std::size_t challenge_prefix,
                const std::function<SaslReply(std::string& line)>& next) {
  SaslClient client(mechanism, login.user, login.password);
  if (!exchange.Send("AUTH " + std::string(client.name()))) return SaslEnd::kConnectionFailed;
  for (;;) {
    std::string line;
    const SaslReply reply = next(line);
    if (reply == SaslReply::kFailed) return SaslEnd::kConnectionFailed;
    // Success counts only once the client has answered everything; an earlier success, or a
    // further challenge after the last answer, ends as denied.
    if (reply != SaslReply::kChallenge || client.answered_all()) {
      const bool done = reply == SaslReply::kSuccess && client.answered_all();
      return done ? SaslEnd::kLoggedIn : SaslEnd::kDenied;
    }
    std::optional<std::string> response = client.Respond(ChallengeText(line, challenge_prefix));
    if (!response) return SaslEnd::kLeftToLibrary;
    std::string sent = CommandLine({*response});
    WipeSecret(*response);
    if (!exchange.SendSecret(sent)) return SaslEnd::kConnectionFailed;
  }
}

std::string CommandLine(std::initializer_list<std::string_view> parts) {
  // The 2 is for the line end. Reserving the full size first keeps the string from growing, which
  // would leave pieces of a password in freed memory: "PASS " and "abc" need 5 + 3 + 2 = 10 bytes.
  std::size_t size = 2;
  for (std::string_view part : parts) size += part.size();
  std::string line;
  line.reserve(size);
  for (std::string_view part : parts) line.append(part);
  line.append("\r\n");
  return line;
}

// The words are views into `text`, which must outlive them. Runs of blanks give no empty words: in
// "a  b" the search from 2 ends at 2, so nothing is added and it goes on from 3.
std::vector<std::string_view> BlankSeparatedWords(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::string LocalHostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name) != 0) return "localhost";
  // A name that was cut to fit may come without its terminating NUL.
  name[HOST_NAME_MAX] = '\0';
  // Only the first label is kept: "pc.example.org" becomes "pc".
  if (char* dot = std::strchr(name, '.')) *dot = '\0';
  return name;
}

// A line no longer than the prefix, such as a bare "334" with a prefix of 4, gives an empty
// challenge.
std::string_view ChallengeText(std::string_view line, std::size_t prefix_size) {
  if (line.size() <= prefix_size) return {};
  line.remove_prefix(prefix_size);
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

bool LoginExchange::Connect(const MailServer& server) {
  start_ = Clock::now();
  // libcurl's connect time covers the whole login, not only the TCP connect.
  deadline_ = start_ + std::min(server.time_limit, server.call_limit);
  PlainConnection connection = ConnectPlain(server.host, server.port, start_, deadline_);
  if (connection.socket < 0) {
    error_ = std::move(connection.error);
    return false;
  }
  auto link = std::make_unique<SocketLink>(connection.socket);
  // The stream takes ownership of the link below; this plain pointer stays for asking the link why
  // it failed, and is valid only as long as the stream keeps the link.
  link_ = link.get();
  // The greeting is still on its way: the first read waits before it tries.
  stream_.emplace(std::move(link), true);
  return true;
}

// The first matching cause wins, so a link failure noticed after the deadline is reported as a
// timeout, and a program stop comes before both.
void LoginExchange::NoteFailure(std::string_view connection_failure) {
  if (const char* stop = StopReason(CURLE_ABORTED_BY_CALLBACK)) {
    error_ = stop;
  } else if (Clock::now() >= deadline_) {
    error_ = kLoginTimedOut;
  } else if (!connection_failure.empty()) {
    error_ = connection_failure;
  } else {  // the wait for the socket itself failed
    error_ = "response reading failed (errno: " + std::to_string(errno) + ")";
  }
}

bool LoginExchange::Send(std::string_view line) {
  std::string whole = std::string(line) + "\r\n";
  return SendSecret(whole);
}

// `line` must already hold its line end. It is wiped whether or not the sending worked, so a
// caller cannot send it again.
bool LoginExchange::SendSecret(std::string& line) {
  const bool sent = stream_->SendAll(line, deadline_);
  WipeSecret(line);
  if (!sent) NoteFailure(link_->failure());
  return sent;
}

bool LoginExchange::ReadLine(std::string& line) {
  if (stream_->ReadLine(line, deadline_, kMaxLineBytes)) return true;
  // More than the limit still buffered means that the read gave up on length, not on the
  // connection or the time.
  if (stream_->buffered().size() > kMaxLineBytes) {
    error_ = "the server sent a line without end";
  } else {
    NoteFailure(link_->failure());
  }
  return false;
}

// A courtesy whose outcome is ignored: the connection is closed either way. The wait covers
// sending and answer together and never passes the login's deadline, so with 200 ms left it is 200
// ms, not 500.
void LoginExchange::Quit() {
  constexpr std::string_view kQuit = "QUIT\r\n";
  const Clock::time_point wait = std::min(deadline_, Clock::now() + kQuitWait);
  std::string answer;
  if (stream_->SendAll(kQuit, wait)) stream_->ReadLine(answer, wait, kMaxLineBytes);
  Close();
}

}  // namespace tovi
