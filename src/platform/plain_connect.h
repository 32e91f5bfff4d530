#pragma once
// A plain TCP connection of the program's own to a mail server, made as libcurl makes one for a
// mail URL: the host resolved (an address literal without the resolver), each address tried in
// turn within the connect time, TCP_NODELAY set, and libcurl 7.88's words when it fails, so that
// the monitor and the hints read the same on either path.

#include <chrono>
#include <string>

namespace tovi {

using ConnectClock = std::chrono::steady_clock;

struct PlainConnection {
  int socket = -1;  // non-blocking, close-on-exec; -1 when it failed
  std::string error{};
};

// Connects to `host` (a name or an address literal, IPv6 without brackets) at `port` before
// `deadline`; `start` is when the whole call began (libcurl counts its times from there). Ends
// early when the program is stopping.
PlainConnection ConnectPlain(const std::string& host, int port, ConnectClock::time_point start,
                             ConnectClock::time_point deadline);

// libcurl's words for a connection or a login that ran out of its time (with the connect time
// and the server response time both set to the server's time limit, as the transport sets them).
inline constexpr const char* kLoginTimedOut = "server response timeout";

}  // namespace tovi
