#include "mail/mail_servers.h"

#include "settings/input_limits.h"
#include "text/lenient_number.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

constexpr std::chrono::seconds kPopBeforeSmtpLimit{30};

std::optional<MailServer> Server(const SettingsStore& settings, std::string_view host_key,
                                 std::string_view port_key, std::string_view security_key,
                                 int plain_port, int tls_port) {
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

std::optional<MailServer> ReceiveServer(const SettingsStore& settings,
                                        std::chrono::seconds time_limit) {
  auto server = Server(settings, "POPサーバー", "POP-PORT", "POP-Security", 110, 995);
  if (server) {
    server->time_limit = time_limit;
    server->max_message_bytes = ByteLimitSetting(settings, "MaxMailBytes");
  }
  return server;
}

std::optional<MailServer> PopBeforeSmtpServer(const SettingsStore& settings) {
  auto server =
      Server(settings, "SendBeforeReadPopServer", "SendBeforeReadPort", "POP-Security", 110, 995);
  if (server) server->time_limit = kPopBeforeSmtpLimit;
  return server;
}

std::optional<MailServer> SendServer(const SettingsStore& settings) {
  return Server(settings, "SMTPサーバー", "SMTP-PORT", "SMTP-Security", 25, 465);
}

SmtpLogin SendLogin(const SettingsStore& settings) {
  return {settings.GetText("SMTP-AuthUser"), settings.GetText("SMTP-AuthPass")};
}

std::string UnknownSecurityText(std::string_view key) {
  return Sjis("設定") + std::string(key) +
         Sjis("は none、starttls、tls のどれかにしてください。接続しませんでした");
}

}  // namespace tovi
