#pragma once
// The workshop's debug output pane: the lines that print, ip, the search traces and the
// "[KPXエラー]" warnings write. The command line echoes each line as it is written.

#include <functional>
#include <string>
#include <vector>

#include "text/sjis.h"

namespace tovi {

class DebugOutput {
 public:
  // A text with line breaks adds one line per line, as the pane shows it.
  void Add(const std::string& text) {
    std::vector<std::string> lines = SplitLines(text);
    if (lines.empty()) lines.emplace_back();
    for (std::string& line : lines) {
      if (on_line) on_line(line);
      lines_.push_back(std::move(line));
    }
  }
  void Clear() { lines_.clear(); }
  const std::vector<std::string>& lines() const { return lines_; }

  std::function<void(const std::string&)> on_line;

 private:
  std::vector<std::string> lines_;
};

}  // namespace tovi
