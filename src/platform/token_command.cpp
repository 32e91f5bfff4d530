/*
 * Splits the user's command line, runs the program and turns its output into either a token or an
 * error text. The failures are tested in order: the command line, the start, the time limit, the
 * exit status, then the form of the token; the first one found sets the error, and `ok` is set
 * only when none applies.
 */
#include "platform/token_command.h"

#include "platform/command_words.h"
#include "platform/process_launcher.h"

namespace tovi {
namespace {

constexpr std::size_t kMaxOutputBytes = 64 * 1024;
constexpr std::size_t kMaxReasonBytes = 200;

// Returns a view into the caller's text. Line ends are removed at the back only: " abc\r\n"
// becomes "abc", while a leading empty line stays and makes IsTokenText refuse the text.
std::string_view TrimLineEnds(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '\t')) {
    text.remove_suffix(1);
  }
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// A token is one word of printable ASCII: anything else (JSON, a prompt, two lines) is not what
// the server is to be sent.
bool IsTokenText(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    // Bytes from 0x80 fail either way: where char is signed they are negative, elsewhere they lie
    // above '~'.
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

// The program's last line on standard error, shortened and made printable: its own reason.
std::string ReasonFrom(std::string_view err) {
  err = TrimLineEnds(err);
  const std::size_t line_start = err.find_last_of('\n');
  if (line_start != std::string_view::npos) err.remove_prefix(line_start + 1);
  std::string reason;
  for (char c : err.substr(0, kMaxReasonBytes)) {
    // Where char is signed, bytes from 0x80 fail the first test; the second keeps them, so
    // non-ASCII messages survive while control bytes and 0x7F become '?'.
    reason += (c >= ' ' && c != 0x7F) || (c & 0x80) ? c : '?';
  }
  return reason.empty() ? "" : ": " + reason;
}

}  // namespace

AccessToken FetchAccessToken(std::string_view command_line, std::chrono::milliseconds limit) {
  AccessToken result;
  const auto words = SplitShellWords(command_line);
  if (!words || words->empty()) {
    result.error = words ? "OAuthTokenCommand is empty"
                         : "OAuthTokenCommand has a quotation mark that is not closed";
    return result;
  }
  const ProgramOutput output = RunForOutput(*words, limit, kMaxOutputBytes);
  const std::string& program = words->front();
  if (!output.started) {
    result.error = "OAuthTokenCommand could not start " + program;
  } else if (output.timed_out) {
    // Whole seconds, rounded down: a limit of 1500 ms is reported as 1.
    result.error = "OAuthTokenCommand (" + program + ") gave no token within " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
                   " seconds";
  } else if (output.exit_code != 0) {
    result.error = "OAuthTokenCommand (" + program + ") failed with exit status " +
                   std::to_string(output.exit_code) + ReasonFrom(output.err);
  } else if (const std::string_view token = TrimLineEnds(output.out); !IsTokenText(token)) {
    result.error = "OAuthTokenCommand (" + program +
                   ") printed no access token (one line of printable ASCII without blanks)";
  } else {
    result.ok = true;
    // Copied, because the view points into `output`, which ends with this function.
    result.token = std::string(token);
  }
  return result;
}

}  // namespace tovi
