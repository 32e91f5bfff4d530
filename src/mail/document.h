#pragma once
// Document: the working text of the current item as lines (Shift_JIS, without line breaks),
// which filter scripts read and edit. Its text form is every line followed by CR LF; assigning
// a text splits it at CR, LF or the pair. Lines are indexed from 0.

#include <string>
#include <string_view>
#include <vector>

#include "text/sjis.h"

namespace tovi {

class Document {
 public:
  std::string Text() const { return JoinLines(lines_); }
  void SetText(std::string_view text) { lines_ = SplitLines(text); }
  void Clear() { lines_.clear(); }

  std::vector<std::string>& lines() { return lines_; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace tovi
