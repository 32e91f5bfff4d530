#pragma once
// A POP3 login over a plain socket of the program's own, made as libcurl 7.88 makes it for a
// pop3:// URL: the greeting, CAPA, then SASL with a mechanism libcurl would choose, else APOP
// when the greeting carries a timestamp, else USER and PASS; libcurl's words and the server's
// refusal when it fails, so that the relay cannot tell the two paths apart.

#include "platform/mail_stream.h"
#include "platform/mail_transport.h"
#include "platform/plain_login.h"

namespace tovi {

struct Pop3PlainLogin {
  PlainLoginEnd end = PlainLoginEnd::kFailed;
  bool offers_pipelining = false;  // the capability list offers PIPELINING (RFC 2449)
};

// Connects and logs in on `exchange`; on kFailed `result` holds the status, the error and the
// failure kind as a libcurl login would have set them.
Pop3PlainLogin LogInPop3(LoginExchange& exchange, const MailServer& server,
                         const Credentials& login, MailboxLogin& result);

}  // namespace tovi
