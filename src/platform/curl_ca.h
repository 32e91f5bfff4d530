#pragma once
// The "CAFile" setting for every libcurl transfer (mail, pages, FTP): the certificates of an
// extra file are trusted besides the system's, not instead of them, so that a private server's
// certificate can be accepted without losing the public ones.

#include <curl/curl.h>

#include <string>

namespace tovi {

// Sets the handle's trusted certificates to the system bundle plus `ca_file`. `bundle` receives
// the combined certificates and must outlive the handle's transfers. False, with `error`, when
// the file cannot be read.
bool TrustExtraCa(CURL* curl, const std::string& ca_file, std::string& bundle, std::string& error);

}  // namespace tovi
