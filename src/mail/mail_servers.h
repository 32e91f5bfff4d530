#pragma once
// The servers the relay talks to, read from the settings at the moment of use: ports given as
// "標準" (or any text that is not a number) are the protocol's standard port for the chosen
// security, and an unknown security word is refused rather than guessed.

#include <optional>
#include <string>

#include "platform/mail_transport.h"
#include "settings/settings_store.h"

namespace tovi {

// ReceiveProtocol is "imap".
bool ReceivesByImap(const SettingsStore& settings);
// The receive server (POPサーバー, POP-PORT, POP-Security, CAFile, ReceiveProtocol and the IMAP
// settings) with the given time limit; nullopt when POP-Security holds an unknown word. Mail is
// marked read only in keep mode: in delete mode it is gone after the relay anyway.
std::optional<MailServer> ReceiveServer(const SettingsStore& settings,
                                        std::chrono::seconds time_limit);
// How long the receive server may leave the relay without an answer: the send delay and ten
// seconds.
std::chrono::seconds ReceiveStallLimit(const SettingsStore& settings);
// The receive login (POPアカウント, POPパスワード, OAuthTokenCommand).
Credentials ReceiveLogin(const SettingsStore& settings);
// The POP-before-SMTP server (SendBeforeReadPopServer, SendBeforeReadPort), with the receive
// server's security.
std::optional<MailServer> PopBeforeSmtpServer(const SettingsStore& settings);
// The send server (SMTPサーバー, SMTP-PORT, SMTP-Security, CAFile).
std::optional<MailServer> SendServer(const SettingsStore& settings);
// The SMTP AUTH login (SMTP-AuthUser, SMTP-AuthPass, OAuthTokenCommand).
Credentials SendLogin(const SettingsStore& settings);

// The text for a refused security word.
std::string UnknownSecurityText(std::string_view key);

}  // namespace tovi
