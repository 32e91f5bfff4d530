#pragma once
// Ports on 127.0.0.1 for test servers. A server that can bind port 0 reports the port it got
// and needs none of this; these are for the one that cannot (Dovecot) and for a port that
// refuses every connection.

namespace tovi::testing {

// A port nothing binds right now, for a server that takes a port number. Chosen below the
// kernel's ephemeral range, where the client side of every connection gets its port, and at
// random, so that a fixture running alongside rarely picks the same one; a server that then
// finds it taken is started again on another.
int UnusedPort();

// A port bound but never listened on, so that every connection to it is refused, and held
// for as long as this lives so that no other server takes it meanwhile: a server that is down.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace tovi::testing
