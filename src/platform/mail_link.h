#pragma once
// The connection under a mail dialogue's byte stream: one that libcurl opened, secured and logged
// in, or a plain TCP socket of the program's own. Every call returns at once; the stream above
// does the waiting.

#include <cstddef>

namespace tovi {

class MailLink {
 public:
  enum class Io {
    kDone,    // some bytes went or came
    kAgain,   // nothing now: wait for the socket
    kFailed,  // the connection failed, or the server closed it
  };

  virtual ~MailLink() = default;
  // The socket to wait on; -1 when there is none.
  virtual int Socket() = 0;
  virtual Io Send(const char* data, std::size_t size, std::size_t& sent) = 0;
  // `received` is 0 with kFailed when the server closed the connection.
  virtual Io Receive(char* buffer, std::size_t size, std::size_t& received) = 0;
  // Whether the connection is plain TCP, where whatever has not been read is still in the
  // socket (TLS may hold decrypted bytes back from it).
  virtual bool IsPlain() = 0;
  // Ends a connection that is out of step with the server at once, without a farewell.
  virtual void Abandon() = 0;
};

}  // namespace tovi
