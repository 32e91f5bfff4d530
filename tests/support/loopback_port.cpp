/*
 * Finds loopback TCP ports by binding sockets to them. UnusedPort closes its socket again, so the
 * number it returns is not reserved and a later call may return it too; RefusingPort keeps its
 * socket bound until it is destroyed.
 */
#include "support/loopback_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <stdexcept>

namespace tovi::testing {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool Binds(int fd, int port) {
  const sockaddr_in address = Loopback(port);
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

int UnusedPort() {
  static std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pick(20000, 32000);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int port = pick(random);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A failed socket call gives -1, which cannot bind either, so it counts as a taken port and
    // uses up one of the 1000 attempts.
    const bool free = Binds(fd, port);
    ::close(fd);
    if (free) return port;
  }
  throw std::runtime_error("no free port for a test server");
}

RefusingPort::RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  // Binding port 0 lets the kernel choose, so the number has to be read back with getsockname.
  if (fd_ < 0 || !Binds(fd_, 0) ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
    throw std::runtime_error("cannot bind a port on 127.0.0.1");
  }
  port_ = ntohs(bound.sin_port);
}

RefusingPort::~RefusingPort() { ::close(fd_); }

}  // namespace tovi::testing
