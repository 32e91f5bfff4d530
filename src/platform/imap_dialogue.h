#pragma once
// IMAP commands over a connection that libcurl opened, secured and logged in
// (CURLOPT_CONNECT_ONLY). libcurl's own IMAP transfers fetch with BODY[] (which marks mail read),
// hide the folder's UIDVALIDITY and cannot IDLE, so the relay speaks the few commands it needs
// itself and leaves TLS, STARTTLS and the SASL login to libcurl.

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mail_stream.h"

namespace tovi {

// One response of the server: its text with each literal's "{N}" left in place, and the
// literals' bytes in order, each with the text that came before it on the line.
struct ImapResponse {
  std::string text;
  std::vector<std::string> literals;
  std::vector<std::size_t> literal_ends;  // where in `text` the "{N}" of each literal ends
};

class ImapDialogue {
 public:
  enum class Status {
    kOk,
    kNo,      // the server refused the command
    kBad,     // the server did not understand it
    kFailed,  // the connection failed, timed out or sent what is no IMAP
  };
  using Untagged = std::function<void(ImapResponse&)>;

  // An answer must come within `time_limit`, a literal at least as fast as the transfers' speed
  // floor, and no command takes longer than `call_limit`.
  ImapDialogue(CURL* connected, std::chrono::seconds time_limit, std::chrono::seconds call_limit);

  MailStream& stream() { return stream_; }

  // Sends `command` under a tag of its own and reads up to its tagged answer; each untagged
  // response on the way goes to `on_untagged`. A literal longer than `max_literal` fails it.
  Status Command(std::string_view command, const Untagged& on_untagged = nullptr,
                 std::size_t max_literal = kMaxLiteral);
  // The text of the last tagged answer (for a refusal's message), or what failed.
  const std::string& last_answer() const { return last_answer_; }

  // The pieces of an IDLE: a line of its own, and one response read until `deadline`.
  bool SendLine(std::string_view line);
  bool ReadResponse(ImapResponse& response, MailStream::Clock::time_point deadline,
                    std::size_t max_literal = kMaxLiteral);
  // The tag the next Command will use.
  std::string NextTag() const { return "t" + std::to_string(next_tag_); }
  // Takes a tag for a command sent with SendLine.
  std::string TakeTag() { return "t" + std::to_string(next_tag_++); }

  // Literals of responses other than a message body are no longer than this.
  static constexpr std::size_t kMaxLiteral = 1 << 20;

 private:
  MailStream stream_;
  std::chrono::seconds time_limit_;
  std::chrono::seconds call_limit_;
  int next_tag_ = 1;
  std::string last_answer_;
};

// The number that follows `item` (e.g. "UID", "RFC822.SIZE", "[UIDVALIDITY") in a response,
// letter case ignored; nullopt when the item is not there.
std::optional<long long> ImapNumberAfter(std::string_view text, std::string_view item);
// "* N WORD ...": N when the untagged response's word is `word` (EXISTS, FETCH, EXPUNGE).
std::optional<long long> ImapUntaggedNumber(std::string_view text, std::string_view word);
// The literal of `response` that an item named `item` (such as "BODY[]") carries.
std::string* ImapLiteralOf(ImapResponse& response, std::string_view item);

// A folder name (UTF-8) as an IMAP quoted string, non-ASCII in modified UTF-7 (RFC 3501 5.1.3);
// nullopt when it holds a control character.
std::optional<std::string> ImapMailboxArgument(std::string_view folder);

}  // namespace tovi
