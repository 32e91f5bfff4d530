#pragma once
// Whether a command mail from an allowed sender may be carried out: when CommandAuthServId
// names the receiving server, only a mail that server found genuine counts, since anyone can
// write the phone's address into a From line.

#include "settings/settings_store.h"
#include "model/mail_message.h"

namespace tovi {

// True when CommandAuthServId is empty, or when the receiving server's Authentication-Results
// field of that id shows dmarc=pass or dkim=pass for the domain of the mail's sender address.
bool CommandMailAuthenticated(const SettingsStore& settings, const MailMessage& mail);

}  // namespace tovi
