#pragma once
// The workshop's debug output pane: the lines that print, ip, the search traces and the
// "[KPXエラー]" warnings write. The command line echoes each line as it is written.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "text/sjis.h"

namespace tovi {

class DebugOutput {
 public:
  // The pane keeps the latest lines only: a relay script that prints on every mail would
  // otherwise grow a long-running `tovi run` without end.
  static constexpr std::size_t kKeptLines = 20000;

  // A text with line breaks adds one line per line, as the pane shows it.
  void Add(const std::string& text) {
    std::vector<std::string> lines = SplitLines(text);
    if (lines.empty()) lines.emplace_back();
    for (std::string& line : lines) {
      if (on_line) on_line(line);
      lines_.push_back(std::move(line));
    }
    // Dropped a quarter at a time, so that each line costs the same however long the run.
    if (lines_.size() > kKeptLines + kKeptLines / 4) {
      lines_.erase(lines_.begin(), lines_.end() - kKeptLines);
    }
  }
  void Clear() { lines_.clear(); }
  // The lines kept, oldest first: at least the latest kKeptLines (all of them when fewer).
  const std::vector<std::string>& lines() const { return lines_; }

  std::function<void(const std::string&)> on_line;

 private:
  std::vector<std::string> lines_;
};

}  // namespace tovi
