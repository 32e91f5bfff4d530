/*
 * Sends mails one at a time over an SMTP stream that is already open. SendMail takes the BDAT or
 * the DATA path by the server's offers. Both paths send the envelope first, as one write when
 * pipelining or else step by step, and give its reply codes to EnvelopeOutcome, which either ends
 * the mail or lets the path judge the third answer itself. A code of 0 means that no usable reply
 * came. Replies carry no mark of the command they answer, so they have to be read in the order the
 * commands went out.
 */
#include "platform/smtp_dialogue.h"

#include <algorithm>

#include "platform/transfer_limits.h"

namespace tovi {
namespace {

// A reply longer than this is no SMTP server's.
constexpr std::size_t kMaxReplyBytes = 64 * 1024;

// "250 OK" and "250-more": the code of a reply line, and whether it is the last line.
bool ParseReplyLine(std::string_view line, int& code, bool& last) {
  if (line.size() < 3) return false;
  code = 0;
  for (int i = 0; i < 3; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
    code = code * 10 + (line[i] - '0');
  }
  // A bare "250" ends a reply just as "250 OK" does; only "250-" promises another line. The size
  // is tested first because a three-character line has no line[3].
  last = line.size() == 3 || line[3] != '-';
  return true;
}

std::string FirstLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

SmtpDialogue::Outcome Failed(std::string& error) {
  error = "the SMTP connection failed during the mail";
  return SmtpDialogue::Outcome::kFailed;
}

}  // namespace

std::string DotStuffed(std::string_view message) {
  std::string out;
  out.reserve(message.size() + 8);
  // Whole lines are copied at a time; only a line that starts with '.' gets a second one.
  for (std::size_t start = 0; start < message.size();) {
    // For "a\n.b" the first round copies "a\n" and the second writes "." and then ".b"; with the
    // endings below the result is "a\n..b\r\n.\r\n".
    const std::size_t line_feed = message.find('\n', start);
    const std::size_t end = line_feed == std::string_view::npos ? message.size() : line_feed + 1;
    if (message[start] == '.') out += '.';
    out.append(message, start, end - start);
    start = end;
  }
  // The end mark counts only on a line of its own. Without this break it would join the last line
  // of the message and the server would go on waiting for the end.
  if (!message.empty() && message.back() != '\n') out += "\r\n";
  out += ".\r\n";
  return out;
}

std::string LastChunk(std::string_view message) {
  const bool ended = message.empty() || message.back() == '\n';
  // The count must cover the added line break, since the server takes exactly that many bytes as
  // the message: "Hi" goes out as "BDAT 4 LAST" and then "Hi\r\n".
  const std::size_t size = message.size() + (ended ? 0 : 2);
  std::string out = "BDAT " + std::to_string(size) + " LAST\r\n";
  out.reserve(out.size() + size);
  out += message;
  if (!ended) out += "\r\n";
  return out;
}

bool SmtpDialogue::LooksAlive() { return stream_.LooksAlive(); }

bool SmtpDialogue::SendAll(std::string_view data) {
  // Whole-number division: data shorter than one second's worth at the floor speed adds nothing to
  // the time limit.
  const auto floor_time = std::chrono::seconds(data.size() / kLowSpeedBytesPerSecond);
  return stream_.SendAll(data, Clock::now() + std::min(time_limit_ + floor_time, call_limit_));
}

int SmtpDialogue::ReadReply(std::string& reply) {
  reply.clear();
  // Set once for the whole reply, so a server that sends line after line cannot stretch the wait.
  const Clock::time_point deadline = Clock::now() + time_limit_;
  for (std::string line;;) {
    // Each line may use only what is left of the reply's size cap. The inner min keeps the
    // unsigned subtraction from wrapping, as the line breaks added below can carry the reply past
    // the cap.
    if (!stream_.ReadLine(line, deadline,
                          kMaxReplyBytes - std::min(kMaxReplyBytes, reply.size()))) {
      return 0;
    }
    int code = 0;
    bool last = false;
    if (!ParseReplyLine(line, code, last)) return 0;
    reply += line + "\r\n";
    if (last) return code;
  }
}

int SmtpDialogue::Command(const std::string& line, std::string& reply) {
  if (!SendAll(line + "\r\n")) return 0;
  return ReadReply(reply);
}

SmtpDialogue::Envelope SmtpDialogue::SendEnvelope(const std::string& from, const std::string& to,
                                                  std::string_view last) {
  Envelope envelope;
  envelope.mail = Command("MAIL FROM:<" + from + ">", envelope.mail_reply);
  if (envelope.mail != 250) return envelope;
  envelope.rcpt = Command("RCPT TO:<" + to + ">", envelope.rcpt_reply);
  // 251 also accepts the recipient: the server will forward the mail. On an early return the codes
  // of the unsent commands stay 0.
  if (envelope.rcpt != 250 && envelope.rcpt != 251) return envelope;
  if (SendAll(last)) envelope.data = ReadReply(envelope.data_reply);
  return envelope;
}

SmtpDialogue::Envelope SmtpDialogue::SendEnvelopePipelined(const std::string& from,
                                                           const std::string& to,
                                                           std::string_view last) {
  Envelope envelope;
  std::string batch = "MAIL FROM:<" + from + ">\r\nRCPT TO:<" + to + ">\r\n";
  batch += last;
  if (!SendAll(batch)) return envelope;
  // After a refusal the answers behind it are left unread: the connection is not used again.
  envelope.mail = ReadReply(envelope.mail_reply);
  if (envelope.mail != 250) return envelope;
  envelope.rcpt = ReadReply(envelope.rcpt_reply);
  if (envelope.rcpt != 250 && envelope.rcpt != 251) return envelope;
  envelope.data = ReadReply(envelope.data_reply);
  return envelope;
}

SmtpDialogue::Outcome SmtpDialogue::Refused(std::string_view step, const std::string& reply,
                                            std::string& error) {
  // Only a view is kept, so `step` must outlive this call; the callers here pass string literals.
  refused_step_ = step;
  error = std::string(step) + " refused: " + FirstLine(reply);
  // The reply is not empty here: callers come only with a nonzero code, which ReadReply gives
  // after storing at least one line. "450 busy" is deferred; every other first digit counts as
  // refused, even an unexpected 2 or 3.
  return reply.front() == '4' ? Outcome::kDeferred : Outcome::kRefused;
}

std::optional<SmtpDialogue::Outcome> SmtpDialogue::EnvelopeOutcome(const Envelope& envelope,
                                                                   std::string& error) {
  // 421: the server is closing the connection (an idle one, say) and took nothing.
  if (envelope.mail == 0 || envelope.mail == 421) {
    error = envelope.mail ? FirstLine(envelope.mail_reply) : "the SMTP connection was closed";
    return Outcome::kConnectionLost;
  }
  if (envelope.mail != 250) return Refused("MAIL FROM", envelope.mail_reply, error);
  if (envelope.rcpt == 0) return Failed(error);
  if (envelope.rcpt != 250 && envelope.rcpt != 251) {
    return Refused("RCPT TO", envelope.rcpt_reply, error);
  }
  if (envelope.data == 0) return Failed(error);
  // The third command was answered, but its code is not judged here: the go-ahead is 354 after
  // DATA, while 250 after BDAT already accepts the mail.
  return std::nullopt;
}

SmtpDialogue::Outcome SmtpDialogue::SendByData(const std::string& from, const std::string& to,
                                               std::string_view message, std::string& error) {
  const Envelope envelope = offers_.pipelining ? SendEnvelopePipelined(from, to, "DATA\r\n")
                                               : SendEnvelope(from, to, "DATA\r\n");
  if (auto ended = EnvelopeOutcome(envelope, error)) return *ended;
  if (envelope.data != 354) return Refused("DATA", envelope.data_reply, error);
  if (!SendAll(DotStuffed(message))) return Failed(error);
  std::string reply;
  const int end = ReadReply(reply);
  if (end == 0) return Failed(error);
  if (end != 250) return Refused("the message", reply, error);
  return Outcome::kAccepted;
}

SmtpDialogue::Outcome SmtpDialogue::SendByChunk(const std::string& from, const std::string& to,
                                                std::string_view message, std::string& error) {
  const std::string chunk = LastChunk(message);
  const Envelope envelope =
      offers_.pipelining ? SendEnvelopePipelined(from, to, chunk) : SendEnvelope(from, to, chunk);
  if (auto ended = EnvelopeOutcome(envelope, error)) return *ended;
  if (envelope.data != 250) return Refused("the message", envelope.data_reply, error);
  return Outcome::kAccepted;
}

SmtpDialogue::Outcome SmtpDialogue::SendMail(const std::string& from, const std::string& to,
                                             std::string_view message, std::string& error) {
  // Cleared first, so that a mail ended by a broken connection does not show the step that refused
  // an earlier one.
  refused_step_ = {};
  return offers_.chunking ? SendByChunk(from, to, message, error)
                          : SendByData(from, to, message, error);
}

}  // namespace tovi
