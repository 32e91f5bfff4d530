/*
 * Joins the system's certificates and the extra file's in the caller's string and hands libcurl
 * the result.
 */
#include "platform/curl_ca.h"

#include "platform/files.h"

namespace tovi {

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
  // With NOCOPY libcurl reads the string's own memory, so later changes to it are unsafe too.
  curl_blob blob{bundle.data(), bundle.size(), CURL_BLOB_NOCOPY};
  curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
  return true;
}

}  // namespace tovi
