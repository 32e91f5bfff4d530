/*
 * Opens a TCP connection to a host and hands back either a connected non-blocking socket or the
 * text of what went wrong. ConnectPlain gets the addresses from Resolve and gives them one by one
 * to TryAddress, which starts a connect and leaves a pending one to FinishConnect. The resulting
 * Attempt steers the loop: a refused address leads on to the next, while a timeout or a stop ends
 * the call, because the addresses share a single deadline.
 */
#include "platform/plain_connect.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/transfer_limits.h"

namespace tovi {
namespace {

// How often a connect under way looks whether the program is stopping.
constexpr std::chrono::milliseconds kStopSlice{200};

// Room for either address family; `size` is the length that connect() needs, which differs between
// IPv4 and IPv6.
struct Address {
  sockaddr_storage storage{};
  socklen_t size = 0;
};

long long MillisecondsSince(ConnectClock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(ConnectClock::now() - start).count();
}

// An address literal as it is, without asking the resolver (or reading its files).
bool AddressLiteral(const std::string& host, int port, Address& address) {
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
  if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    address.size = sizeof(sockaddr_in);
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
  if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    address.size = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

std::vector<Address> Resolve(const std::string& host, int port) {
  // The one slot is for AddressLiteral to fill; when the host is a name it is cleared again, or a
  // blank address would be tried first.
  std::vector<Address> addresses(1);
  if (AddressLiteral(host, port, addresses.front())) return addresses;
  addresses.clear();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo may list the same address once per type, and each would be
  // tried again.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return addresses;
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
    if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
    Address address;
    std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
    address.size = entry->ai_addrlen;
    addresses.push_back(address);
  }
  ::freeaddrinfo(found);
  return addresses;
}

enum class Attempt { kConnected, kRefused, kTimedOut, kStopped };

// Waits for a connect under way to end; its outcome.
Attempt FinishConnect(int socket, ConnectClock::time_point deadline) {
  for (;;) {
    if (TransfersCancelled()) return Attempt::kStopped;
    // Rounded up, so that 0.4 ms left still counts as 1 ms instead of ending the wait early. With
    // 450 ms left, the polls last at most 200, 200 and 50 ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - ConnectClock::now());
    if (left.count() <= 0) return Attempt::kTimedOut;
    pollfd watched{socket, POLLOUT, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(std::min(left, kStopSlice).count()));
    if (ready < 0 && errno != EINTR) return Attempt::kRefused;
    if (ready <= 0) continue;
    // Being writable only shows that the connect has ended; SO_ERROR tells whether it succeeded.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      return Attempt::kRefused;
    }
    return Attempt::kConnected;
  }
}

// `connected` is written only on success, and the socket is then the caller's. On any other
// outcome the socket is closed here and the caller's value stays as it was.
Attempt TryAddress(const Address& address, ConnectClock::time_point deadline, int& connected) {
  const int socket =
      ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (socket < 0) return Attempt::kRefused;
  // Commands and their answers are short lines: each goes out at once, as libcurl sends them.
  const int on = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  Attempt attempt = Attempt::kConnected;
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address.storage), address.size) != 0) {
    // A non-blocking connect normally reports EINPROGRESS and finishes later; other errors are
    // final for this address.
    attempt = errno == EINPROGRESS ? FinishConnect(socket, deadline) : Attempt::kRefused;
  }
  if (attempt == Attempt::kConnected) {
    connected = socket;
  } else {
    ::close(socket);
  }
  return attempt;
}

}  // namespace

PlainConnection ConnectPlain(const std::string& host, int port, ConnectClock::time_point start,
                             ConnectClock::time_point deadline) {
  PlainConnection connection;
  const std::vector<Address> addresses = Resolve(host, port);
  if (addresses.empty()) {
    connection.error = "Could not resolve host: " + host;
    return connection;
  }
  for (const Address& address : addresses) {
    switch (TryAddress(address, deadline, connection.socket)) {
      case Attempt::kConnected:
        return connection;
      case Attempt::kRefused:
        continue;
      case Attempt::kTimedOut:
        connection.error = kLoginTimedOut;
        return connection;
      case Attempt::kStopped:
        connection.error = StopReason(CURLE_ABORTED_BY_CALLBACK);
        return connection;
    }
  }
  // Reached only when every address was refused. The time counts from `start`, so it includes
  // resolving the name and whatever the caller did before.
  connection.error = "Failed to connect to " + host + " port " + std::to_string(port) + " after " +
                     std::to_string(MillisecondsSince(start)) + " ms: Couldn't connect to server";
  return connection;
}

}  // namespace tovi
