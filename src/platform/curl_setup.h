#pragma once
// What the libcurl transfers (mail, pages, FTP) set up alike: the library itself, verified TLS
// with the "CAFile" setting, and the host part of a URL. The certificates of an extra CA file
// are trusted besides the system's, not instead of them, so that a private server's
// certificate can be accepted without losing the public ones.

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace tovi {

// libcurl's global state, set up once for the program; safe from any thread.
void InitCurl();
// A new easy handle (nullptr when libcurl cannot make one), the global state set up first.
// The parts over libcurl make their handles so at their first transfer, not when they are
// made, so that a command that builds them but transfers nothing never opens the library.
CURL* NewCurlHandle();

// Sets the handle's trusted certificates to the system bundle plus `ca_file`. `bundle` receives
// the combined certificates and must outlive the handle's transfers. False, with `error`, when
// the file cannot be read.
bool TrustExtraCa(CURL* curl, const std::string& ca_file, std::string& bundle, std::string& error);

// TLS as `use_ssl` asks (CURLUSESSL_ALL: the upgrade of a plain connection is required, never
// skipped), the server's certificate and host name always verified, and `ca_file` (when not
// empty) trusted as TrustExtraCa does. False, with `error`, when the file cannot be read.
bool SetUpVerifiedTls(CURL* curl, curl_usessl use_ssl, const std::string& ca_file,
                      std::string& bundle, std::string& error);

// `host` as the host part of a URL: an IPv6 address literal in brackets, anything else as it is.
std::string UrlHost(std::string_view host);

}  // namespace tovi
