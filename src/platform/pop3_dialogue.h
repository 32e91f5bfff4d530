#pragma once
// POP3 commands and answers over a logged-in connection (one that libcurl opened, secured and
// logged in with CURLOPT_CONNECT_ONLY, or a plain one of the program's own). libcurl runs each POP3
// command as a whole transfer of its own and cannot send one before the last was answered; here
// commands go out in one write when the server allows it (PIPELINING, RFC 2449) and the answers are
// read in order.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/mail_stream.h"
#include "platform/pop3_multiline.h"

namespace tovi {

class Pop3Dialogue {
 public:
  enum class Status {
    kOk,       // +OK
    kRefused,  // -ERR: the server's words are the last answer
    kFailed,   // the connection failed or ended, the server stalled or sent what is no POP3
  };

  // A status line must come within `time_limit`; a multi-line answer must come at least as fast
  // as the transfers' speed floor over each `time_limit`, and whole within `call_limit`.
  Pop3Dialogue(MailStream stream, std::chrono::seconds time_limit, std::chrono::seconds call_limit)
      : stream_(std::move(stream)), time_limit_(time_limit), call_limit_(call_limit) {}

  // Writes `commands`, each a line ended by CR LF, in one write.
  bool Send(std::string_view commands);
  // The status line of the next answer.
  Status ReadStatus();
  // The lines of a multi-line answer whose +OK was read, up to its closing line.
  Status ReadBody(Pop3MultiLine& body);

  // Ends the connection at once, without the QUIT.
  void Abandon() { stream_.Abandon(); }

  // The last status line (a refusal's text), or why the last read or write failed.
  const std::string& last_answer() const { return last_answer_; }
  // The last failure was the server closing the connection (or a failure of it), not a wait
  // that ran out or the program's stop.
  bool connection_ended() const { return connection_ended_; }

 private:
  using Clock = MailStream::Clock;

  Status Fail(std::string why, bool connection_ended = false);
  // Why a read that waited until `deadline` got nothing.
  Status FailedWait(Clock::time_point deadline, std::string_view timed_out);

  MailStream stream_;
  std::chrono::seconds time_limit_;
  std::chrono::seconds call_limit_;
  Clock::time_point call_deadline_{};  // of the answer whose status was read last
  std::string last_answer_;
  bool connection_ended_ = false;
};

}  // namespace tovi
