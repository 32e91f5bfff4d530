/*
 * Lets a mail pass at once when no server id is set; otherwise the domain after the sender
 * address's last "@" must be authenticated, and an address without one is refused.
 */
#include "mail/command_authentication.h"

#include <string>
#include <string_view>

#include "mail/authentication_results.h"
#include "text/sjis.h"

namespace tovi {

bool CommandMailAuthenticated(const SettingsStore& settings, const MailMessage& mail) {
  const std::string authserv_id(TrimBlanks(settings.GetText("CommandAuthServId")));
  if (authserv_id.empty()) return true;
  const std::string_view address = mail.sender_address;
  const std::size_t at = address.rfind('@');
  if (at == std::string_view::npos) return false;
  return AuthenticatedBy(mail.authentication_results, authserv_id, address.substr(at + 1));
}

}  // namespace tovi
