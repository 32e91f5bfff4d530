#pragma once
// The workshop's debug output pane: the lines that print, ip, the search traces and the
// "[KPXエラー]" warnings write. The command line echoes each line as it is written.

#include <functional>
#include <string>
#include <vector>

namespace tovi {

class DebugOutput {
 public:
  void Add(const std::string& line) {
    lines_.push_back(line);
    if (on_line) on_line(line);
  }
  void Clear() { lines_.clear(); }
  const std::vector<std::string>& lines() const { return lines_; }

  std::function<void(const std::string&)> on_line;

 private:
  std::vector<std::string> lines_;
};

}  // namespace tovi
