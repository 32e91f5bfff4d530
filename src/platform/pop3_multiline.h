#pragma once
// The body of a POP3 multi-line answer (RFC 1939 section 3), taken as its bytes come: lines ended
// by CR LF up to a line of a single ".", the leading "." of every other line that starts with one
// taken off. The CR LF before the closing line belongs to the body. What is kept is bounded, so
// that memory stays bounded whatever the server sends: bytes past `limit` are dropped (the body
// is cut), and past `give_up_after` the answer is abandoned (a server that lied about the size,
// or one that never ends).

#include <cstddef>
#include <string>
#include <string_view>

namespace tovi {

class Pop3MultiLine {
 public:
  // `limit` 0: keep everything, and never give up.
  Pop3MultiLine(std::string& out, std::size_t limit, std::size_t give_up_after)
      : out_(out), limit_(limit), give_up_after_(give_up_after) {}

  // Takes bytes of the answer as they came, up to and including the closing line; returns how
  // many it took. Fewer than given: the answer ended (the rest is the next answer's), or the
  // last bytes are the start of a line that may be the closing one, to be given again with
  // what follows them.
  std::size_t Take(std::string_view data);

  bool complete() const { return complete_; }
  // More than `give_up_after` bytes came: nothing more is taken.
  bool gave_up() const { return gave_up_; }
  // Bytes were dropped at the limit.
  bool cut() const { return cut_; }
  // The body's bytes so far, kept or dropped.
  std::size_t received() const { return received_; }

 private:
  // Keeps `bytes` of the body, within the limit.
  void Keep(std::string_view bytes);

  std::string& out_;
  std::size_t limit_;
  std::size_t give_up_after_;
  std::size_t received_ = 0;
  bool line_start_ = true;
  bool complete_ = false;
  bool cut_ = false;
  bool gave_up_ = false;
};

}  // namespace tovi
