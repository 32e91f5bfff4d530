#pragma once
// Bytes over a mail connection (a MailLink: one that libcurl opened, secured and logged in, or a
// plain socket of the program's own): the mail dialogues that libcurl's own transfers do not
// speak the way the relay needs (the SMTP mail transaction, an IMAP or a POP3 session, the plain
// logins) read lines and counted bytes through it. Every wait sleeps on the socket until a
// deadline; it also ends when the program is stopping, or when the stream's wake-up descriptor
// turns readable.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/mail_link.h"
#include "platform/socket_waiter.h"

namespace tovi {

class MailStream {
 public:
  using Clock = std::chrono::steady_clock;

  // `answer_on_its_way`: nothing can have come yet (a connection just made, whose greeting is
  // still to come), so the first read waits before it tries.
  explicit MailStream(std::unique_ptr<MailLink> link, bool answer_on_its_way = false)
      : link_(std::move(link)), sent_(answer_on_its_way) {}

  // A descriptor whose turning readable ends every wait (a stop of the stream's owner); with
  // one, the program's stop is left to the owner too.
  void set_wake_fd(int fd) { wake_fd_ = fd; }
  // Every wait for the socket goes through `waiter` instead of poll(2) (nullptr: poll again).
  // Not for a stream with a wake-up descriptor, which the waiter does not watch.
  void set_waiter(SocketWaiter* waiter) { waiter_ = waiter; }

  bool SendAll(std::string_view data, Clock::time_point deadline);
  // One line without its CR LF. False when the connection failed or closed, the deadline
  // passed, or the line grew longer than `max_bytes`.
  bool ReadLine(std::string& line, Clock::time_point deadline, std::size_t max_bytes);
  // Exactly `count` more bytes, appended to `out`.
  bool ReadExact(std::size_t count, std::string& out, Clock::time_point deadline);
  // Waits until the server sends something (or has sent it already); false at the deadline, a
  // failure or a wake-up.
  bool WaitForData(Clock::time_point deadline);

  // For a reader that takes the bytes as they come rather than by lines: what was received and
  // not yet taken, more of it read from the connection (false as for ReadLine), and taking the
  // first `count` bytes of it.
  std::string_view buffered() const { return pending_; }
  bool ReceiveMore(Clock::time_point deadline) { return Fill(deadline); }
  void Consume(std::size_t count) { pending_.erase(0, count); }

  // True when nothing came unasked and the server has not closed the connection.
  bool LooksAlive();
  // poll(2) on the connection's socket (and the wake-up descriptor); -1 when it has no socket.
  int Poll(short events, int timeout_ms);
  // Ends the connection at once, out of step with the server.
  void Abandon() { link_->Abandon(); }

 private:
  // Poll, or the lent waiter's wait.
  int PollForWait(short events, int timeout_ms);
  // Waits until the socket is ready for `events`; false when `deadline` passed, the socket
  // failed, the wake-up came or the program is stopping.
  bool WaitFor(short events, Clock::time_point deadline);
  // Reads what the connection has into `pending_`; false when it failed or closed.
  bool Fill(Clock::time_point deadline);

  std::unique_ptr<MailLink> link_;
  int wake_fd_ = -1;
  SocketWaiter* waiter_ = nullptr;
  bool woken_ = false;
  // Something was sent since the last read: its answer cannot have come before it.
  bool sent_ = false;
  std::string pending_;  // received, not yet taken
};

}  // namespace tovi
