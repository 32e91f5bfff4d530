#pragma once
// A mail stream's connection over a plain TCP socket of the program's own (non-blocking), closed
// with the link.

#include <cerrno>

#include "platform/mail_link.h"

namespace tovi {

class SocketLink : public MailLink {
 public:
  explicit SocketLink(int connected_socket) : socket_(connected_socket) {}
  ~SocketLink() override;
  SocketLink(const SocketLink&) = delete;
  SocketLink& operator=(const SocketLink&) = delete;

  int Socket() override { return socket_; }
  Io Send(const char* data, std::size_t size, std::size_t& sent) override;
  Io Receive(char* buffer, std::size_t size, std::size_t& received) override;
  bool IsPlain() override { return true; }
  void Abandon() override;

  // errno as the last failed or ended call left it (libcurl names it in its error texts).
  int last_errno() const { return last_errno_; }

 private:
  int socket_;
  int last_errno_ = 0;
};

}  // namespace tovi
