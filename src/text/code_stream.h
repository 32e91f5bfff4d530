#pragma once
// A text converted to another Japanese character code as it arrives in pieces (a large file read
// chunk by chunk), giving exactly the bytes ConvertCode gives for the whole text: the code is
// detected on as much of the start as the detection needs, the pieces before that are held, and
// a character or escape cut between two pieces is completed by the next.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/code_steps.h"

namespace tovi {

class CodeConversionStream {
 public:
  // `target` as for ConvertCode.
  explicit CodeConversionStream(int target) : target_(target) {}

  // Appends to `out` the conversion of as much of the text so far as is decided.
  void Feed(std::string_view piece, std::string& out);
  // The text has ended: appends the rest of its conversion.
  void Finish(std::string& out);

 private:
  void FeedUndetected(std::string_view piece, std::string& out);
  void FeedDetected(std::string_view piece, std::string& out);

  int target_;
  bool detected_ = false;
  CodeStep step_ = CodeStep::kCopy;
  StepState state_;
  // Before the code is detected, the whole text so far; then the few bytes of a character or
  // escape cut off by the end of the last piece.
  std::string held_;
  // How many bytes are held before the detection is tried (again): at first the binary
  // pre-scan's length, which only the whole text or a start longer than it decides like the
  // whole text.
  std::size_t next_detection_ = kBinaryPrescanLength;
};

}  // namespace tovi
