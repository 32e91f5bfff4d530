#pragma once
// An SMTP greeting and login over a plain socket of the program's own, made as libcurl 7.88
// makes them for an smtp:// URL without a path: the 220 greeting, EHLO with the machine's name
// (HELO when EHLO is refused), and AUTH with a mechanism libcurl would choose when a user is set
// and the server offers AUTH; libcurl's words when it fails.

#include "platform/mail_transport.h"
#include "platform/plain_login.h"
#include "platform/smtp_dialogue.h"

namespace tovi {

struct SmtpPlainLogin {
  PlainLoginEnd end = PlainLoginEnd::kFailed;
  SmtpDialogue::Offers offers{};  // what the EHLO answer offers
  std::string error{};            // on kFailed
};

SmtpPlainLogin LogInSmtp(LoginExchange& exchange, const MailServer& server,
                         const Credentials& login);

}  // namespace tovi
