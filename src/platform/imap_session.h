#pragma once
// A mailbox session over IMAP: the folder is selected at the login and its messages keep the
// numbers they had then until the close, as a POP3 maildrop's do, whatever other mail programs
// do meanwhile (messages are addressed by UID). Fetching never marks mail read (BODY.PEEK); a
// deletion sets \Deleted, and the close expunges exactly the messages this session marked.

#include <memory>

#include "platform/curl_mail_handle.h"
#include "platform/mail_transport.h"

namespace tovi {

// Connects and logs in on `handle` (set up and signed in), then selects and lists the folder.
MailboxLogin OpenImapMailbox(std::unique_ptr<MailHandle> handle, const MailServer& server);

// Connects and logs in on `handle` with libcurl, which stops there (CURLOPT_CONNECT_ONLY), so
// that the IMAP commands are the caller's; sets the login's status and error on failure.
bool ConnectImap(MailHandle& handle, const MailServer& server, MailboxLogin& result);

// "3,5:9,12": the UIDs as an IMAP sequence set, runs of consecutive ones as ranges.
std::string ImapUidSet(std::vector<long long> uids);

}  // namespace tovi
