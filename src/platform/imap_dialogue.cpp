/*
 * Speaks IMAP as command and answer over a connection that is already logged in, and picks values
 * out of the replies. Command sends a tagged line, lets ReadResponse assemble one response after
 * another with its literals, hands the untagged ones to the callback and stops at the line with
 * its own tag. The free functions search an assembled response or build a command's argument.
 * Commands must run one after another, because a line that carries a different tag ends the
 * current one as failed.
 */
#include "platform/imap_dialogue.h"

#include <algorithm>

#include "platform/curl_link.h"
#include "platform/transfer_limits.h"

namespace tovi {
namespace {

using Clock = MailStream::Clock;

// A response line longer than this (literals aside) is no IMAP server's.
constexpr std::size_t kMaxLineBytes = 256 * 1024;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters only, so the bytes of UTF-8 text are compared as they stand.
std::size_t FindNoCase(std::string_view text, std::string_view word, std::size_t from = 0) {
  if (word.size() > text.size()) return std::string_view::npos;
  for (std::size_t i = from; i + word.size() <= text.size(); ++i) {
    bool same = true;
    for (std::size_t k = 0; k < word.size() && same; ++k) {
      same = LowerAscii(text[i + k]) == LowerAscii(word[k]);
    }
    if (same) return i;
  }
  return std::string_view::npos;
}

// Reading stops after 18 digits, which keeps the value within a long long. What follows the digits
// is not looked at, so a caller that needs the whole text to be a number has to check the length
// itself, as LiteralSize does.
std::optional<long long> LeadingNumber(std::string_view text) {
  long long number = 0;
  std::size_t digits = 0;
  while (digits < text.size() && digits < 18 && text[digits] >= '0' && text[digits] <= '9') {
    number = number * 10 + (text[digits] - '0');
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return number;
}

// The N of a line that ends in "{N}" or "{N+}": a literal of N bytes follows.
std::optional<std::size_t> LiteralSize(std::string_view line) {
  if (line.empty() || line.back() != '}') return std::nullopt;
  const std::size_t open = line.rfind('{');
  if (open == std::string_view::npos) return std::nullopt;
  std::string_view inside = line.substr(open + 1, line.size() - open - 2);
  if (!inside.empty() && inside.back() == '+') inside.remove_suffix(1);
  const auto size = LeadingNumber(inside);
  // The number printed back must be as long as the text between the braces. "{12a}" reads as 12,
  // two characters against three, and is therefore no literal; leading zeros and more than 18
  // digits drop out the same way.
  if (!size || std::to_string(*size).size() != inside.size()) return std::nullopt;
  return static_cast<std::size_t>(*size);
}

// The answer word of a tagged line: "t4 OK ..." -> OK.
ImapDialogue::Status TaggedStatus(std::string_view rest) {
  // The word must stand at position 0, so an "OK" further on in the text of a refusal does not
  // count.
  if (FindNoCase(rest, "OK") == 0) return ImapDialogue::Status::kOk;
  if (FindNoCase(rest, "NO") == 0) return ImapDialogue::Status::kNo;
  if (FindNoCase(rest, "BAD") == 0) return ImapDialogue::Status::kBad;
  return ImapDialogue::Status::kFailed;
}

// Modified base64 of RFC 3501: "," for "/", no padding.
void AppendModifiedBase64(const std::u16string& units, std::string& out) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";
  std::string bytes;
  for (char16_t unit : units) {
    bytes += static_cast<char>(unit >> 8);
    bytes += static_cast<char>(unit & 0xFF);
  }
  // Bytes enter `bits` from the right and leave six at a time from the top; `count` is how many
  // are still unwritten. U+00E4 is the bytes 00 E4, which give 000000 and 001110, then 0100 is
  // left over and padded to 010000: "AOQ".
  unsigned bits = 0;
  int count = 0;
  for (unsigned char byte : bytes) {
    bits = (bits << 8) | byte;
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kDigits[(bits >> count) & 0x3F];
    }
  }
  if (count > 0) out += kDigits[(bits << (6 - count)) & 0x3F];
}

// UTF-8 to UTF-16 code units; a broken sequence becomes U+FFFD.
std::u16string Utf16Of(std::string_view utf8) {
  std::u16string units;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      // Bytes missing at the end of the text read as 0, which is no continuation byte, so a
      // sequence cut off there becomes U+FFFD.
      const unsigned char next = i + k < utf8.size() ? utf8[i + k] : 0;
      point = (next & 0xC0) == 0x80 ? (point << 6) | (next & 0x3F) : 0xFFFD;
    }
    i += length;
    // Points above U+FFFF need a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper ten
    // bits give D83D and lower ten DE00.
    if (point >= 0x10000 && point <= 0x10FFFF) {
      point -= 0x10000;
      units += static_cast<char16_t>(0xD800 + (point >> 10));
      units += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
    } else {
      units += static_cast<char16_t>(point > 0xFFFF ? 0xFFFD : point);
    }
  }
  return units;
}

}  // namespace

ImapDialogue::ImapDialogue(CURL* connected, std::chrono::seconds time_limit,
                           std::chrono::seconds call_limit)
    : stream_(LinkOver(connected)), time_limit_(time_limit), call_limit_(call_limit) {}

bool ImapDialogue::SendLine(std::string_view line) {
  std::string sent(line);
  sent += "\r\n";
  return stream_.SendAll(sent, Clock::now() + time_limit_);
}

// A response goes on as long as its line ends in a literal's size: the literal's bytes are read,
// then the line that continues after them. The response is cleared first, so callers can reuse one
// object.
bool ImapDialogue::ReadResponse(ImapResponse& response, Clock::time_point deadline,
                                std::size_t max_literal) {
  response = {};
  for (std::string line;;) {
    if (!stream_.ReadLine(line, deadline, kMaxLineBytes)) return false;
    response.text += line;
    // ReadLine limits a single piece; this limits the sum of the pieces around many literals.
    if (response.text.size() > kMaxLineBytes) return false;
    const std::optional<std::size_t> size = LiteralSize(line);
    if (!size) return true;
    // Checked before the reserve below, so an announced size cannot make the program allocate more
    // than the caller allows.
    if (*size > max_literal) return false;
    response.literal_ends.push_back(response.text.size());
    // A literal gets its own time, which grows with its size at the slowest accepted speed but
    // stays within call_limit_.
    const auto floor_time = std::chrono::seconds(*size / kLowSpeedBytesPerSecond);
    std::string literal;
    literal.reserve(*size);
    if (!stream_.ReadExact(*size, literal,
                           Clock::now() + std::min(time_limit_ + floor_time, call_limit_))) {
      return false;
    }
    response.literals.push_back(std::move(literal));
  }
}

ImapDialogue::Status ImapDialogue::Command(std::string_view command, const Untagged& on_untagged,
                                           std::size_t max_literal) {
  const std::string tag = TakeTag();
  const Clock::time_point call_deadline = Clock::now() + call_limit_;
  // Set in advance so that a failed return below leaves a text to show; the tagged answer replaces
  // it.
  last_answer_ = "the IMAP connection failed or the server did not answer in time";
  if (!SendLine(tag + " " + std::string(command))) return Status::kFailed;
  for (ImapResponse response;;) {
    // Each response gets a fresh time limit, so a long answer may go on while it keeps coming, but
    // no deadline set here lies past call_deadline.
    const Clock::time_point deadline = std::min(Clock::now() + time_limit_, call_deadline);
    if (!ReadResponse(response, deadline, max_literal)) return Status::kFailed;
    const std::string_view text = response.text;
    // The space after the tag keeps "t1" from matching a line tagged "t12".
    if (text.size() > tag.size() && text.starts_with(tag) && text[tag.size()] == ' ') {
      last_answer_ = response.text;
      return TaggedStatus(text.substr(tag.size() + 1));
    }
    // Nothing is ever sent that the server could ask to continue.
    if (!text.starts_with("* ")) return Status::kFailed;
    // The callback may move literals out, because the next ReadResponse starts by clearing the
    // response. For the same reason it must not keep references into it.
    if (on_untagged) on_untagged(response);
  }
}

std::optional<long long> ImapNumberAfter(std::string_view text, std::string_view item) {
  for (std::size_t at = FindNoCase(text, item); at != std::string_view::npos;
       at = FindNoCase(text, item, at + 1)) {
    // The item must start a word, so that "UID" is not found inside "UIDNEXT".
    const bool starts_word = at == 0 || text[at - 1] == ' ' || text[at - 1] == '(' ||
                             text[at - 1] == '[' || item.front() == '[';
    const std::size_t after = at + item.size();
    // The space behind the item rules out longer words: in "UIDNEXT 7" the character after "UID"
    // is "N", so the search moves on to the next occurrence.
    if (starts_word && after < text.size() && text[after] == ' ') {
      if (auto number = LeadingNumber(text.substr(after + 1))) return number;
    }
  }
  return std::nullopt;
}

std::optional<long long> ImapUntaggedNumber(std::string_view text, std::string_view word) {
  if (!text.starts_with("* ")) return std::nullopt;
  text.remove_prefix(2);
  const auto number = LeadingNumber(text);
  if (!number) return std::nullopt;
  // For "* 23 EXISTS" this leaves " EXISTS", so the word must be found at position 1 and be
  // followed by a space or the end.
  text.remove_prefix(std::to_string(*number).size());
  if (!text.starts_with(' ') || FindNoCase(text, word) != 1) return std::nullopt;
  const std::size_t after = 1 + word.size();
  if (text.size() > after && text[after] != ' ') return std::nullopt;
  return number;
}

std::string* ImapLiteralOf(ImapResponse& response, std::string_view item) {
  for (std::size_t i = 0; i < response.literals.size(); ++i) {
    // Works back from the literal to the item that announced it: "(UID 9 BODY[]<0> {120}" loses
    // "{120}", the space and "<0>", and then ends in "BODY[]". The pointer returned points into
    // `response` and holds until that is refilled.
    std::string_view before = std::string_view(response.text).substr(0, response.literal_ends[i]);
    before = before.substr(0, before.rfind('{'));
    while (!before.empty() && before.back() == ' ') before.remove_suffix(1);
    // A partial fetch names its start: "BODY[]<0>".
    if (!before.empty() && before.back() == '>') before = before.substr(0, before.rfind('<'));
    if (before.size() >= item.size() &&
        FindNoCase(before.substr(before.size() - item.size()), item) == 0) {
      return &response.literals[i];
    }
  }
  return nullptr;
}

std::optional<std::string> ImapMailboxArgument(std::string_view folder) {
  std::string out = "\"";
  std::u16string pending;  // characters waiting for their base64 run
  auto flush = [&] {
    if (pending.empty()) return;
    out += '&';
    AppendModifiedBase64(pending, out);
    out += '-';
    pending.clear();
  };
  for (char16_t unit : Utf16Of(folder)) {
    // Refusing control characters also keeps a line break in a folder name from ending the command
    // line early.
    if (unit < 0x20 || unit == 0x7F) return std::nullopt;
    // Neighbouring non-ASCII units share one run, which keeps surrogate pairs together. "Entwürfe"
    // becomes "Entw&APw-rfe".
    if (unit > 0x7E) {
      pending += unit;
      continue;
    }
    flush();
    // "&" opens a base64 run, so a plain one is written as an empty run.
    if (unit == '&') {
      out += "&-";
    } else {
      if (unit == '"' || unit == '\\') out += '\\';
      out += static_cast<char>(unit);
    }
  }
  // Closes the run of a name that ends in a non-ASCII character.
  flush();
  return out + "\"";
}

}  // namespace tovi
