#pragma once
// A wait on one socket that a connection's reader can be lent instead of waiting in poll(2)
// itself. The state thread's event loop lends one that keeps its timers and posted work running
// while it waits, so that a network exchange can run on the state thread and the relay need not
// hand every mail to a worker thread and back.

#include <chrono>

namespace tovi {

class SocketWaiter {
 public:
  virtual ~SocketWaiter() = default;
  // Waits until `socket` is ready for `events` (poll(2) events) or `timeout` has passed: > 0
  // when ready, 0 when nothing happened (possibly before the time was up: the caller looks at
  // its own deadline and asks again), < 0 when the wait was given up and the exchange is to end.
  virtual int PollSocket(int socket, short events, std::chrono::milliseconds timeout) = 0;
};

}  // namespace tovi
