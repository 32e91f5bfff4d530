#pragma once
// Document: the working text of the current item as a list of Shift_JIS lines (no line-break
// characters), indexed from 0. Scripts read and edit it; the relay loads the text to relay into
// it and takes the result back.

#include <string>
#include <string_view>
#include <vector>

#include "text/sjis.h"

namespace tovi {

class Document {
 public:
  // Every line followed by CR LF.
  std::string Text() const { return JoinLines(lines_); }
  // Split at CR LF, LF or a lone CR; a break at the very end starts no further line.
  void SetText(std::string_view text) { lines_ = SplitLines(text); }

  std::vector<std::string>& lines() { return lines_; }
  const std::vector<std::string>& lines() const { return lines_; }
  std::size_t Count() const { return lines_.size(); }
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace tovi
