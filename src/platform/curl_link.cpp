/*
 * Moves bytes over a connected libcurl handle without waiting, and reduces its result codes to
 * done, try again or failed.
 */
#include "platform/curl_link.h"

#include <sys/socket.h>

namespace tovi {

int CurlLink::Socket() {
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(curl_, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK) return -1;
  return socket == CURL_SOCKET_BAD ? -1 : socket;
}

MailLink::Io CurlLink::Send(const char* data, std::size_t size, std::size_t& sent) {
  sent = 0;
  const CURLcode code = curl_easy_send(curl_, data, size, &sent);
  if (code == CURLE_AGAIN) return Io::kAgain;
  return code == CURLE_OK ? Io::kDone : Io::kFailed;
}

MailLink::Io CurlLink::Receive(char* buffer, std::size_t size, std::size_t& received) {
  received = 0;
  const CURLcode code = curl_easy_recv(curl_, buffer, size, &received);
  if (code == CURLE_AGAIN) return Io::kAgain;
  // CURLE_OK with zero bytes means the peer closed the connection, so it counts as failed.
  return code == CURLE_OK && received > 0 ? Io::kDone : Io::kFailed;
}

bool CurlLink::IsPlain() {
  if (layer_ == Layer::kUnknown) {
    curl_tlssessioninfo* tls = nullptr;
    // Null internals mean no TLS session; a failed query counts as TLS, and the first answer is
    // kept.
    const bool plain = curl_easy_getinfo(curl_, CURLINFO_TLS_SSL_PTR, &tls) == CURLE_OK && tls &&
                       tls->internals == nullptr;
    layer_ = plain ? Layer::kPlain : Layer::kTls;
  }
  return layer_ == Layer::kPlain;
}

void CurlLink::Abandon() {
  // Only shuts the traffic down; the descriptor stays open for libcurl to close.
  if (const int socket = Socket(); socket >= 0) ::shutdown(socket, SHUT_RDWR);
}

}  // namespace tovi
