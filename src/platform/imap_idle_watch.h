#pragma once
// The IMAP server's own word that new mail has come (IDLE, RFC 2177), on a connection of its own
// beside the relay's receive sessions: a thread logs in, examines the folder read-only and idles
// there, reporting each new message; it issues IDLE anew before servers drop it, and after a
// failure logs in again after a pause that grows. It never touches the relay's state: it only
// calls its events.

#include <memory>

#include "platform/mail_transport.h"

namespace tovi {

std::unique_ptr<MailboxWatch> StartImapIdleWatch(const MailServer& server, const Credentials& login,
                                                 WatchEvents events, WatchTiming timing);

}  // namespace tovi
