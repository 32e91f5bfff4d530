#include "platform/pop3_multiline.h"

#include <algorithm>
#include <cstring>

namespace tovi {
namespace {

constexpr std::string_view kClosingLine = ".\r\n";

// How much of `data` (which starts a line, or continues one) to keep in one piece: up to the
// start of the next line that begins with a dot, or all of it. `line_start` says whether the
// piece ends at the start of a line.
std::size_t PlainRun(std::string_view data, bool& line_start) {
  std::size_t end = 0;
  for (;;) {
    const void* found = std::memchr(data.data() + end, '\n', data.size() - end);
    if (!found) {
      line_start = false;
      return data.size();
    }
    end = static_cast<std::size_t>(static_cast<const char*>(found) - data.data()) + 1;
    if (end == data.size() || data[end] == '.') {
      line_start = true;
      return end;
    }
  }
}

}  // namespace

std::size_t Pop3MultiLine::Take(std::string_view data) {
  std::size_t used = 0;
  while (used < data.size() && !complete_ && !gave_up_) {
    const std::string_view rest = data.substr(used);
    if (line_start_ && rest.front() == '.') {
      if (rest.starts_with(kClosingLine)) {
        complete_ = true;
        return used + kClosingLine.size();
      }
      if (kClosingLine.starts_with(rest)) return used;  // "." or ".\r" so far
      // The dot the server put before a line of the message that starts with one.
      ++used;
      line_start_ = false;
      continue;
    }
    const std::size_t run = PlainRun(rest, line_start_);
    Keep(rest.substr(0, run));
    used += run;
  }
  return used;
}

void Pop3MultiLine::Keep(std::string_view bytes) {
  received_ += bytes.size();
  const std::size_t stored = out_.size();
  const std::size_t room = limit_ == 0 ? bytes.size() : limit_ > stored ? limit_ - stored : 0;
  out_.append(bytes.data(), std::min(room, bytes.size()));
  if (bytes.size() > room) cut_ = true;
  if (limit_ != 0 && received_ > give_up_after_) gave_up_ = true;
}

}  // namespace tovi
