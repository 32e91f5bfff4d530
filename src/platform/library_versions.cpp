/*
 * Collects the version texts by asking the libraries at run time, so they describe what is loaded
 * rather than the headers compiled against.
 */
#include "platform/library_versions.h"

#include <curl/curl.h>
#include <gnu/libc-version.h>
#include <sodium.h>

#include "mailformat/gmime_version.h"

namespace tovi {

std::vector<std::string> LibraryVersions() {
  const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
  std::string curl_text = std::string("libcurl ") + curl->version;
  // Null when libcurl was built without TLS.
  if (curl->ssl_version) curl_text += std::string(" (") + curl->ssl_version + ")";
  return {
      curl_text,
      GMimeVersionText(),
      std::string("libsodium ") + sodium_version_string(),
      std::string("glibc ") + gnu_get_libc_version(),
  };
}

}  // namespace tovi
