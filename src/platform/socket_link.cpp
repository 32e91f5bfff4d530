/*
 * Moves bytes over a non-blocking socket that the link owns, making one system call per send or
 * receive and telling "try again" apart from a real failure.
 */
#include "platform/socket_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace tovi {

SocketLink::~SocketLink() {
  if (socket_ >= 0) ::close(socket_);
}

MailLink::Io SocketLink::Send(const char* data, std::size_t size, std::size_t& sent) {
  sent = 0;
  // A server that closed the connection must not end the program with SIGPIPE.
  const ssize_t written = ::send(socket_, data, size, MSG_NOSIGNAL);
  // This may be fewer bytes than `size`; `sent` tells the caller how far it got.
  if (written >= 0) {
    sent = static_cast<std::size_t>(written);
    return Io::kDone;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Io::kAgain;
  failure_ = "Send failure: " + std::string(std::strerror(errno));
  return Io::kFailed;
}

MailLink::Io SocketLink::Receive(char* buffer, std::size_t size, std::size_t& received) {
  received = 0;
  const ssize_t read = ::recv(socket_, buffer, size, 0);
  if (read > 0) {
    received = static_cast<std::size_t>(read);
    return Io::kDone;
  }
  if (read == 0) {
    failure_ = "response reading failed (errno: " + std::to_string(errno) + ")";
    return Io::kFailed;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Io::kAgain;
  failure_ = "Recv failure: " + std::string(std::strerror(errno));
  return Io::kFailed;
}

void SocketLink::Abandon() {
  // Shuts the connection down but keeps the descriptor open until the destructor, so its number
  // cannot pass to another file while the link still uses it.
  if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
}

}  // namespace tovi
