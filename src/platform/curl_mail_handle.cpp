#include "platform/curl_mail_handle.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <climits>

#include "platform/curl_setup.h"
#include "platform/plain_login.h"
#include "platform/secret_wipe.h"
#include "platform/token_command.h"
#include "platform/transfer_limits.h"
#include "text/sjis.h"

namespace tovi {
namespace {

// An IMAP refusal: "tag NO ..." or "tag BAD ...".
bool IsImapRefusal(std::string_view line) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos || line.starts_with("* ")) return false;
  const std::string_view rest = line.substr(blank + 1);
  return rest.starts_with("NO ") || rest.starts_with("BAD ");
}

// Keeps the server's last refusal ("-ERR ...", a 4xx/5xx line or an IMAP NO) and whether the
// server offers pipelining (and an SMTP server BDAT). Only what the server sent is kept; of what
// was sent to it, only a CAPA is noticed (a new capability list follows), so neither the password
// nor a token can end up in a message.
int KeepServerAnswers(CURL*, curl_infotype type, char* data, size_t size, void* target) {
  auto* answers = static_cast<MailHandle::ServerAnswers*>(target);
  if (type == CURLINFO_HEADER_OUT && std::string_view(data, size).starts_with("CAPA\r\n")) {
    answers->offers_pipelining = false;
  }
  if (type != CURLINFO_HEADER_IN) return 0;
  std::string line(data, size);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("-ERR", 0) == 0 || (!line.empty() && (line[0] == '4' || line[0] == '5')) ||
      IsImapRefusal(line)) {
    answers->refusal = line;
  }
  // A greeting, or the go-ahead of STARTTLS: what was offered before it no longer holds.
  if (line.starts_with("220")) answers->offers_pipelining = answers->offers_chunking = false;
  if (OffersKeyword(line, "PIPELINING")) answers->offers_pipelining = true;
  if (OffersKeyword(line, "CHUNKING")) answers->offers_chunking = true;
  return 0;
}

}  // namespace

bool IsPlainHost(std::string_view host) {
  if (host.empty()) return false;
  for (char c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' &&
        c != '_') {
      return false;
    }
  }
  return true;
}

bool IsSecurityFailure(CURLcode code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return true;
    default:
      return false;
  }
}

MailFailure FailureOf(CURLcode code) {
  return IsSecurityFailure(code) ? MailFailure::kSecurity : MailFailure::kTemporary;
}

bool IsConnectionFailure(CURLcode code) {
  return code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT ||
         code == CURLE_OPERATION_TIMEDOUT || IsSecurityFailure(code);
}

std::string ServerUrl(const MailServer& server, const char* plain, const char* tls) {
  return std::string(server.security == MailSecurity::kTls ? tls : plain) + "://" +
         UrlHost(server.host) + ":" + std::to_string(server.port);
}

bool MailHandle::Configure(const MailServer& server, std::string& error) {
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_);
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, &KeepServerAnswers);
  curl_easy_setopt(curl_, CURLOPT_DEBUGDATA, &server_answers_);
  curl_easy_setopt(curl_, CURLOPT_VERBOSE, 1L);
  const long limit = static_cast<long>(server.time_limit.count());
  curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, limit);
  // An answer that is no answer (neither +OK nor -ERR) is waited out for this long only.
  curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, limit);
  LimitTransfer(curl_, server.time_limit, server.call_limit);
  // A cached connection must never be closed and replaced behind the session's back: the
  // QUIT would remove the marked messages and renumber the rest.
  curl_easy_setopt(curl_, CURLOPT_MAXAGE_CONN, LONG_MAX);
  return SetUpVerifiedTls(
      curl_, server.security == MailSecurity::kStartTls ? CURLUSESSL_ALL : CURLUSESSL_NONE,
      server.ca_file, ca_bundle_, error);
}

bool MailHandle::SignIn(const Credentials& login, std::string& error) {
  curl_easy_setopt(curl_, CURLOPT_USERNAME, login.user.c_str());
  if (login.token_command.empty()) {
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, login.password.c_str());
    return true;
  }
  AccessToken token = FetchAccessToken(login.token_command);
  if (!token.ok) {
    error = token.error;
    return false;
  }
  // Only the token mechanisms: never the password in its place, should the server not offer
  // them.
  curl_easy_setopt(curl_, CURLOPT_LOGIN_OPTIONS, "AUTH=OAUTHBEARER;AUTH=XOAUTH2");
  curl_easy_setopt(curl_, CURLOPT_XOAUTH2_BEARER, token.token.c_str());
  // The token goes with the AUTH command where the server allows: one round trip less.
  curl_easy_setopt(curl_, CURLOPT_SASL_IR, 1L);
  // libcurl keeps its own copy for the login; this one is not left lying in memory.
  WipeSecret(token.token);
  return true;
}

void MailHandle::Abandon() {
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_ && curl_easy_getinfo(curl_, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
      socket != CURL_SOCKET_BAD) {
    ::shutdown(socket, SHUT_RDWR);
  }
  Cleanup();
}

bool ConnectOnly(MailHandle& handle, const std::string& url, MailboxLogin& result) {
  CURL* curl = handle.get();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
  const CURLcode code = handle.Perform(result.error);
  if (code == CURLE_OK) return true;
  if (code == CURLE_LOGIN_DENIED) {
    result.status = MailboxLogin::Status::kLoginFailed;
    if (!handle.server_refusal().empty()) result.error = handle.server_refusal();
  }
  result.failure = code == CURLE_LOGIN_DENIED ? MailFailure::kTemporary : FailureOf(code);
  return false;
}

CURLcode MailHandle::Perform(std::string& error) {
  error_[0] = '\0';
  server_answers_.refusal.clear();
  CURLcode code = curl_easy_perform(curl_);
  if (const char* stop = StopReason(code)) {
    error = stop;
  } else if (code != CURLE_OK) {
    error = error_[0] ? error_ : curl_easy_strerror(code);
  }
  return code;
}

}  // namespace tovi
