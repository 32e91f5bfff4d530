#include "platform/curl_setup.h"

#include <mutex>
#include <thread>

#include "platform/files.h"

namespace tovi {

void InitCurl() {
  static std::once_flag once;
  // On a thread of its own, ended before this returns: the set-up leaves OpenSSL state of the
  // thread that ran it, which a worker still running when the program ends would never free.
  std::call_once(once, [] { std::thread([] { curl_global_init(CURL_GLOBAL_DEFAULT); }).join(); });
}

CURL* NewCurlHandle() {
  InitCurl();
  return curl_easy_init();
}

bool TrustExtraCa(CURL* curl, const std::string& ca_file, std::string& bundle, std::string& error) {
  auto extra = ReadWholeFile(ca_file);
  if (!extra) {
    error = "cannot read the CA file " + ca_file;
    return false;
  }
  bundle.clear();
  char* system_bundle = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &system_bundle) == CURLE_OK && system_bundle) {
    if (auto system = ReadWholeFile(system_bundle)) bundle = *system + "\n";
  }
  bundle += *extra;
  curl_blob blob{bundle.data(), bundle.size(), CURL_BLOB_NOCOPY};
  curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
  return true;
}

bool SetUpVerifiedTls(CURL* curl, curl_usessl use_ssl, const std::string& ca_file,
                      std::string& bundle, std::string& error) {
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(use_ssl));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  return ca_file.empty() || TrustExtraCa(curl, ca_file, bundle, error);
}

std::string UrlHost(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return "[" + std::string(host) + "]";
  return std::string(host);
}

}  // namespace tovi
