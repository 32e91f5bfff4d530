/*
 * Turns settings text into the server and login records that the transport takes. The receive,
 * POP-before-SMTP and send variants share Server, which settles security first because the default
 * port depends on it, and then add their own limits or protocol. Nothing is cached, so a changed
 * setting counts from the next call. A missing result means a refused security word, for which
 * UnknownSecurityText supplies the message.
 */
#include "mail/mail_servers.h"

#include "mail/mail_sender.h"
#include "settings/input_limits.h"
#include "text/code_page.h"
#include "text/lenient_number.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

constexpr std::chrono::seconds kPopBeforeSmtpLimit{30};
constexpr int kExtraSecondsForReceive = 10;

// The token command as the program runs it (UTF-8); empty for password logins.
std::string TokenCommand(const SettingsStore& settings) {
  return SjisToUtf8(TrimBlanks(settings.GetText("OAuthTokenCommand")));
}

// The TLS port is the fallback for tls alone; starttls and none both fall back to the plain one.
// For sending, a port text that is no number gives 465 with tls and 25 with starttls. The time
// limit is left for the caller to set.
std::optional<MailServer> Server(const SettingsStore& settings, SettingKey host_key,
                                 SettingKey port_key, SettingKey security_key, int plain_port,
                                 int tls_port) {
  ParsedSecurity security = ParseMailSecurity(settings.GetText(security_key));
  if (!security.known) return std::nullopt;
  MailServer server;
  server.host = settings.GetText(host_key);
  server.security = security.security;
  server.port = ParseIntOr(settings.GetText(port_key),
                           security.security == MailSecurity::kTls ? tls_port : plain_port);
  server.ca_file = settings.GetText("CAFile");
  return server;
}

}  // namespace

bool ReceivesByImap(const SettingsStore& settings) {
  return SjisEqualsNoCase(TrimBlanks(settings.GetText("ReceiveProtocol")), "imap");
}

std::optional<MailServer> ReceiveServer(const SettingsStore& settings,
                                        std::chrono::seconds time_limit) {
  // Decides both the protocol and the standard ports: imap with tls falls back to 993, POP3 with
  // tls to 995.
  const bool imap = ReceivesByImap(settings);
  auto server = Server(settings, "POPサーバー", "POP-PORT", "POP-Security", imap ? 143 : 110,
                       imap ? 993 : 995);
  if (server) {
    server->time_limit = time_limit;
    server->max_message_bytes = ByteLimitSetting(settings, "MaxMailBytes");
    server->protocol = imap ? ReceiveProtocol::kImap : ReceiveProtocol::kPop3;
    const std::string folder(TrimBlanks(settings.GetText("IMAP-Folder")));
    // A blank folder setting means INBOX; other names are converted from Shift_JIS to UTF-8.
    server->imap = {
        .folder = folder.empty() ? "INBOX" : SjisToUtf8(folder),
        .mark_seen = settings.GetBool("IMAP-MarkSeen") && !settings.GetBool("メールの削除")};
  }
  return server;
}

// Runs from 10 to 70 seconds, as the delay is clamped to 0 to 60; a delay of 20 gives 30.
std::chrono::seconds ReceiveStallLimit(const SettingsStore& settings) {
  return std::chrono::seconds(SendDelaySeconds(settings) + kExtraSecondsForReceive);
}

Credentials ReceiveLogin(const SettingsStore& settings) {
  return {.user = settings.GetText("POPアカウント"),
          .password = settings.GetText("POPパスワード"),
          .token_command = TokenCommand(settings)};
}

std::optional<MailServer> PopBeforeSmtpServer(const SettingsStore& settings) {
  auto server =
      Server(settings, "SendBeforeReadPopServer", "SendBeforeReadPort", "POP-Security", 110, 995);
  if (server) server->time_limit = kPopBeforeSmtpLimit;
  return server;
}

// Keeps the time limit a MailServer starts with, and MailSender::Send builds its deadline from
// that.
std::optional<MailServer> SendServer(const SettingsStore& settings) {
  return Server(settings, "SMTPサーバー", "SMTP-PORT", "SMTP-Security", 25, 465);
}

Credentials SendLogin(const SettingsStore& settings) {
  return {.user = settings.GetText("SMTP-AuthUser"),
          .password = settings.GetText("SMTP-AuthPass"),
          .token_command = TokenCommand(settings)};
}

// The key is inserted without conversion between Shift_JIS pieces, so it has to be ASCII or
// Shift_JIS already.
std::string UnknownSecurityText(std::string_view key) {
  return Sjis("設定") + std::string(key) +
         Sjis("は none、starttls、tls のどれかにしてください。接続しませんでした");
}

}  // namespace tovi
