#pragma once
// The SMTP mail transaction (MAIL, RCPT, DATA and the message) spoken over a connection that
// libcurl opened, secured and authenticated (CURLOPT_CONNECT_ONLY), or that the program's own
// plain login greeted. libcurl's own transfer spends as long between a server's reply and the next
// command as a near server takes to answer, and a relay sends a few short mails per message; the
// dialogue here goes straight on. Where the server takes the message by BDAT (CHUNKING, RFC 3030),
// it goes with the command instead of after a go-ahead, so that with PIPELINING a whole mail is one
// write and one wait.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/mail_stream.h"

namespace tovi {

class SmtpDialogue {
 public:
  enum class Outcome {
    kAccepted,
    kRefused,         // the server answered 5xx; the reply is the error text
    kDeferred,        // the server answered 4xx (try again later); the reply is the error text
    kConnectionLost,  // before the server took any part of this mail: safe to try afresh
    kFailed,          // the connection failed midway; the mail may or may not have been taken
  };

  // A reply must come whole within `time_limit`; data is sent at least as fast as the
  // transfers' speed floor; nothing takes longer than `call_limit`.
  // What the server's EHLO answer offers.
  struct Offers {
    bool pipelining = false;  // RFC 2920
    bool chunking = false;    // RFC 3030: BDAT
  };

  SmtpDialogue(MailStream stream, Offers offers, std::chrono::seconds time_limit,
               std::chrono::seconds call_limit = std::chrono::seconds(600))
      : stream_(std::move(stream)),
        offers_(offers),
        time_limit_(time_limit),
        call_limit_(call_limit) {}

  // Every wait on the server goes through `waiter` (nullptr: poll(2) on this thread).
  void set_waiter(SocketWaiter* waiter) { stream_.set_waiter(waiter); }

  // True when the server has not closed the connection or sent anything unasked (such as a
  // 421 for an idle connection) since the last mail.
  bool LooksAlive();

  Outcome SendMail(const std::string& from, const std::string& to, std::string_view message,
                   std::string& error);
  // The SMTP command whose answer ended the last mail ("MAIL FROM", "RCPT TO", "DATA" or the
  // message itself, also when it went by BDAT), when the server refused or deferred it.
  std::string_view refused_step() const { return refused_step_; }

 private:
  // Sends `line` and reads the reply; its code, or 0 when the connection failed.
  int Command(const std::string& line, std::string& reply);
  // The answers to MAIL, RCPT and DATA (or BDAT with the message): sent in one write when
  // pipelining, else one by one, each only after the answer to the one before was a go-ahead.
  // A command not answered (not sent, or the connection failed) has the code 0.
  struct Envelope {
    int mail = 0, rcpt = 0, data = 0;
    std::string mail_reply{}, rcpt_reply{}, data_reply{};
  };
  // `last` is the command after RCPT with anything that goes in the same write.
  Envelope SendEnvelope(const std::string& from, const std::string& to, std::string_view last);
  Envelope SendEnvelopePipelined(const std::string& from, const std::string& to,
                                 std::string_view last);
  // The DATA go-ahead, then the message and its answer.
  Outcome SendByData(const std::string& from, const std::string& to, std::string_view message,
                     std::string& error);
  // The message in one BDAT chunk: its answer is the mail's.
  Outcome SendByChunk(const std::string& from, const std::string& to, std::string_view message,
                      std::string& error);
  // What the answers to MAIL and RCPT say, when they end the mail.
  std::optional<Outcome> EnvelopeOutcome(const Envelope& envelope, std::string& error);
  Outcome Refused(std::string_view step, const std::string& reply, std::string& error);
  bool SendAll(std::string_view data);
  // One whole reply (every line of a multi-line one); its code, or 0.
  int ReadReply(std::string& reply);
  using Clock = MailStream::Clock;

  MailStream stream_;
  Offers offers_;
  std::chrono::seconds time_limit_;
  std::chrono::seconds call_limit_;
  std::string_view refused_step_;
};

// The message with every line that begins with "." doubled and the end-of-data mark after it.
std::string DotStuffed(std::string_view message);
// "BDAT n LAST" and the message as it is, ended by a line break as DotStuffed ends it.
std::string LastChunk(std::string_view message);

}  // namespace tovi
