#pragma once
// A mailbox session over POP3. libcurl opens the connection, secures it and logs in
// (CURLOPT_CONNECT_ONLY), or for a plain server the program's own login does; the listing, the
// retrievals, the deletions and the QUIT that removes the marked messages are spoken over it by the
// session itself. Where the server offers PIPELINING (RFC 2449), a deletion goes out in one write
// with the session's next command and its answer is read before that command's; a refusal found so
// is handed out later (TakeRefusedDeletions). Without it each command waits for the answer to the
// one before.

#include <memory>
#include <optional>

#include "platform/curl_mail_handle.h"
#include "platform/mail_transport.h"

namespace tovi {

// Connects and logs in on `handle` (set up and signed in), then lists the mailbox.
MailboxLogin OpenPop3Mailbox(std::unique_ptr<MailHandle> handle, const MailServer& server);
// The same over a plain socket of the program's own, without libcurl (a plain server, no token,
// no proxy); nullopt, with nothing left open, when the login is libcurl's to make.
std::optional<MailboxLogin> OpenPlainPop3Mailbox(const MailServer& server,
                                                 const Credentials& login);

}  // namespace tovi
