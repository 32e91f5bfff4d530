#include "platform/mail_stream.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/transfer_limits.h"

namespace tovi {
namespace {

// How often a wait without a wake-up descriptor looks whether the program is stopping.
constexpr std::chrono::milliseconds kWaitSlice{200};

}  // namespace

int MailStream::Poll(short events, int timeout_ms) {
  const int socket = link_->Socket();
  if (socket < 0) return -1;
  pollfd watched[2] = {{socket, events, 0}, {wake_fd_, POLLIN, 0}};
  const int ready = ::poll(watched, wake_fd_ >= 0 ? 2 : 1, timeout_ms);
  // A signal to the process (a child's end, say) is no news of the connection: the caller looks
  // at its deadline and waits again.
  if (ready < 0 && errno == EINTR) return 0;
  if (ready > 0 && wake_fd_ >= 0 && watched[1].revents != 0) {
    woken_ = true;
    return -1;
  }
  return ready;
}

int MailStream::PollForWait(short events, int timeout_ms) {
  if (!waiter_) return Poll(events, timeout_ms);
  const int socket = link_->Socket();
  if (socket < 0) return -1;
  return waiter_->PollSocket(socket, events, std::chrono::milliseconds(timeout_ms));
}

bool MailStream::WaitFor(short events, Clock::time_point deadline) {
  for (;;) {
    if (woken_ || (wake_fd_ < 0 && TransfersCancelled())) return false;
    // Rounded up: a wait that ends short of the deadline must not be taken for its end.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    if (wake_fd_ < 0) left = std::min(left, kWaitSlice);
    const int ready = PollForWait(events, static_cast<int>(left.count()));
    if (ready != 0) return ready > 0;
  }
}

bool MailStream::LooksAlive() { return pending_.empty() && Poll(POLLIN, 0) == 0; }

bool MailStream::SendAll(std::string_view data, Clock::time_point deadline) {
  while (!data.empty()) {
    std::size_t sent = 0;
    const MailLink::Io io = link_->Send(data.data(), data.size(), sent);
    if (io == MailLink::Io::kAgain) {
      if (!WaitFor(POLLOUT, deadline)) return false;
      continue;
    }
    if (io != MailLink::Io::kDone) return false;
    data.remove_prefix(sent);
    sent_ = true;
  }
  return true;
}

bool MailStream::Fill(Clock::time_point deadline) {
  // Straight after a send the answer is still on its way: a read would only find nothing yet.
  if (std::exchange(sent_, false) && link_->IsPlain() && !WaitFor(POLLIN, deadline)) return false;
  for (;;) {
    char buffer[16384];
    std::size_t received = 0;
    const MailLink::Io io = link_->Receive(buffer, sizeof buffer, received);
    if (io == MailLink::Io::kAgain) {
      if (!WaitFor(POLLIN, deadline)) return false;
      continue;
    }
    if (io != MailLink::Io::kDone) return false;  // an error, or the server closed
    pending_.append(buffer, received);
    return true;
  }
}

bool MailStream::ReadLine(std::string& line, Clock::time_point deadline, std::size_t max_bytes) {
  std::size_t searched = 0;
  for (;;) {
    const std::size_t end = pending_.find("\r\n", searched);
    if (end != std::string::npos) {
      line.assign(pending_, 0, end);
      pending_.erase(0, end + 2);
      return true;
    }
    if (pending_.size() > max_bytes) return false;
    searched = pending_.empty() ? 0 : pending_.size() - 1;
    if (!Fill(deadline)) return false;
  }
}

bool MailStream::ReadExact(std::size_t count, std::string& out, Clock::time_point deadline) {
  while (pending_.size() < count) {
    out.append(pending_);
    count -= pending_.size();
    pending_.clear();
    if (!Fill(deadline)) return false;
  }
  out.append(pending_, 0, count);
  pending_.erase(0, count);
  return true;
}

bool MailStream::WaitForData(Clock::time_point deadline) {
  if (!pending_.empty()) return true;
  if (!WaitFor(POLLIN, deadline)) return false;
  sent_ = false;  // the answer is there to read
  return true;
}

}  // namespace tovi
