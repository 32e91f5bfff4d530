/*
 * Builds one line of Shift_JIS text from a failure: the message, then the cause when there is one,
 * then a hint in brackets when there is advice to give. The hint comes from searching the cause
 * for fixed phrases, where the first group that matches wins, and it names the settings through
 * the caller's ServerKeys, so receiving and sending share the code.
 */
#include "mail/network_error_text.h"

#include <algorithm>
#include <array>

#include "text/code_page.h"
#include "text/sjis.h"

namespace tovi {
namespace {

// The words must be given in lower case, since only the cause is lowered before the search.
bool Mentions(std::string_view cause, std::initializer_list<std::string_view> words) {
  const std::string lower = SjisToLower(cause);
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

std::string Hint(std::string_view cause, const ServerKeys& keys, bool login_refused) {
  const std::string security = Utf8ToSjis(keys.security);
  const std::string port = Utf8ToSjis(keys.port);
  // The caller's flag decides this before the phrases are searched, so the wording of the server's
  // refusal does not matter.
  if (login_refused) {
    return "check " + Utf8ToSjis(keys.account) + " and " + Utf8ToSjis(keys.password);
  }
  if (Mentions(cause, {"certificate", "self-signed", "self signed", "issuer"})) {
    return "the server's certificate is not trusted here; give the certificate of its "
           "authority (PEM) with: tovi config set CAFile FILE";
  }
  if (Mentions(cause, {"wrong version number", "packet length too long", "unknown protocol",
                       "record layer failure"})) {
    return "TLS was spoken to a port that does not speak it; check " + security + " and " + port;
  }
  // libcurl 7.88 says "server response timeout" when a greeting never comes, as from a port that
  // waits for a TLS handshake.
  if (Mentions(cause, {"weird server reply", "received no data", "timed out", "got nothing",
                       "connection reset", "unexpected eof", "server response timeout"})) {
    return "the server may expect TLS on this port (995 for POP3, 465 for SMTP) or plain text; "
           "check " +
           security + " and " + port;
  }
  // Empty means no advice, and NetworkErrorText then leaves the brackets out.
  return "";
}

}  // namespace

std::string NetworkErrorText(std::string_view message, std::string_view cause,
                             const ServerKeys& keys, bool login_refused) {
  std::string text(message);
  if (!cause.empty()) text += ": " + std::string(cause);
  const std::string hint = Hint(cause, keys, login_refused);
  if (!hint.empty()) text += " (hint: " + hint + ")";
  return text;
}

}  // namespace tovi
