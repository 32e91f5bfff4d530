#pragma once
// A network failure as a person can act on it: the program's own (Japanese) message, then ": "
// and the library's or the server's cause, then a hint for the common mistakes (an untrusted
// certificate, TLS and plain spoken to each other's port, a refused login).

#include <string>
#include <string_view>

namespace tovi {

struct ServerKeys {
  std::string_view security{};  // e.g. "POP-Security"
  std::string_view port{};      // e.g. "POP-PORT"
  std::string_view account{};   // e.g. "POPアカウント"
  std::string_view password{};  // e.g. "POPパスワード"
};

inline constexpr ServerKeys kReceiveServerKeys{"POP-Security", "POP-PORT", "POPアカウント",
                                               "POPパスワード"};
inline constexpr ServerKeys kSendServerKeys{"SMTP-Security", "SMTP-PORT", "SMTP-AuthUser",
                                            "SMTP-AuthPass"};

// `message` is Shift_JIS, `cause` the transport's text; the result is Shift_JIS.
std::string NetworkErrorText(std::string_view message, std::string_view cause,
                             const ServerKeys& keys, bool login_refused = false);

}  // namespace tovi
