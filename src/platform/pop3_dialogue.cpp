/*
 * Sends commands and reads their answers in order, turning what goes wrong into a status and a
 * text. For an answer of several lines ReadStatus must run before ReadBody, because it sets the
 * call deadline that ReadBody works against. A failure ends in Fail, which leaves its reason in
 * last_answer_, where a status line is kept too. Bytes that neither reader consumes stay in the
 * stream's buffer for the next read.
 */
#include "platform/pop3_dialogue.h"

#include <algorithm>

#include "platform/transfer_limits.h"

namespace tovi {
namespace {

// A status line longer than this is no POP3 server's (RFC 1939 allows 512 bytes).
constexpr std::size_t kMaxStatusBytes = 64 * 1024;
// Of a line that is no POP3 answer, this much goes into the error.
constexpr std::size_t kShownBytes = 200;

}  // namespace

Pop3Dialogue::Status Pop3Dialogue::Fail(std::string why, bool connection_ended) {
  last_answer_ = std::move(why);
  connection_ended_ = connection_ended;
  return Status::kFailed;
}

// The order of the tests decides the reason: the program's stop comes first, then a deadline that
// has passed. When neither holds, the connection is taken to have ended, the one case that sets
// connection_ended_.
Pop3Dialogue::Status Pop3Dialogue::FailedWait(Clock::time_point deadline,
                                              std::string_view timed_out) {
  if (const char* stop = StopReason(CURLE_ABORTED_BY_CALLBACK)) return Fail(stop);
  if (Clock::now() >= deadline) return Fail(std::string(timed_out));
  return Fail("the POP3 connection ended", true);
}

bool Pop3Dialogue::Send(std::string_view commands) {
  const Clock::time_point deadline = Clock::now() + time_limit_;
  if (stream_.SendAll(commands, deadline)) return true;
  FailedWait(deadline, "the POP3 server took no command in time");
  return false;
}

Pop3Dialogue::Status Pop3Dialogue::ReadStatus() {
  const Clock::time_point start = Clock::now();
  call_deadline_ = start + call_limit_;
  // With a time limit of 60 s and a call limit of 300 s, the status is due within 60 s and the
  // body within 300 s of this same start.
  const Clock::time_point deadline = std::min(start + time_limit_, call_deadline_);
  std::string line;
  if (!stream_.ReadLine(line, deadline, kMaxStatusBytes)) {
    if (stream_.buffered().size() > kMaxStatusBytes) {
      return Fail("the POP3 server sent a status line without end");
    }
    return FailedWait(deadline, "the POP3 server did not answer in time");
  }
  connection_ended_ = false;
  last_answer_ = std::move(line);
  if (last_answer_.starts_with("+OK")) return Status::kOk;
  if (last_answer_.starts_with("-ERR")) return Status::kRefused;
  return Fail("the POP3 server answered what is no POP3: " + last_answer_.substr(0, kShownBytes));
}

Pop3Dialogue::Status Pop3Dialogue::ReadBody(Pop3MultiLine& body) {
  // The speed floor holds over each stretch of `time_limit_`, as libcurl's does.
  const auto floor_bytes = static_cast<std::size_t>(kLowSpeedBytesPerSecond * time_limit_.count());
  Clock::time_point stretch_start = Clock::now();
  std::size_t stretch_bytes = 0;
  for (;;) {
    // This comes before the first receive because body bytes, even the whole body, may have
    // arrived with the status line.
    stream_.Consume(body.Take(stream_.buffered()));
    if (body.complete()) return Status::kOk;
    if (body.gave_up())
      return Fail("the answer went on past " + std::to_string(body.received()) + " bytes");
    if (Clock::now() >= stretch_start + time_limit_) {
      if (stretch_bytes < floor_bytes) {
        return Fail("Operation too slow. Less than " + std::to_string(kLowSpeedBytesPerSecond) +
                    " bytes/sec transferred the last " + std::to_string(time_limit_.count()) +
                    " seconds");
      }
      stretch_start = Clock::now();
      stretch_bytes = 0;
    }
    const Clock::time_point deadline = std::min(stretch_start + time_limit_, call_deadline_);
    const std::size_t before = stream_.buffered().size();
    if (!stream_.ReceiveMore(deadline)) {
      // A wait cut short by the stretch's end is no failure yet: the loop goes round and the speed
      // test above judges it. A wait that reached the call deadline, or failed before its
      // deadline, ends the read.
      const bool stretch_ended = Clock::now() >= deadline && deadline < call_deadline_;
      if (!stretch_ended || TransfersCancelled()) {
        return FailedWait(call_deadline_,
                          "Operation timed out after " +
                              std::to_string(std::chrono::milliseconds(call_limit_).count()) +
                              " milliseconds with " + std::to_string(body.received()) +
                              " bytes received");
      }
      continue;  // the stretch's speed decides
    }
    // Only the growth counts, since a partial closing line such as "." may still lie in the buffer
    // from the round before.
    stretch_bytes += stream_.buffered().size() - before;
  }
}

}  // namespace tovi
