#pragma once
// A mail stream's connection over a plain TCP socket of the program's own (non-blocking), closed
// with the link.

#include <cerrno>
#include <string>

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

  // libcurl's words for the last failed send or receive: a failure of the call names its error,
  // the end of the stream the errno an earlier call left (as libcurl reports it).
  const std::string& failure() const { return failure_; }

 private:
  int socket_;
  std::string failure_;
};

}  // namespace tovi
