#pragma once
// Where headless output goes: one Shift_JIS line at a time, converted at this edge.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tovi {

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void WriteLine(std::string_view sjis_line) = 0;
};

// Writes to stderr, as UTF-8 unless the raw Shift_JIS bytes were asked for.
class StderrLogSink : public LogSink {
 public:
  explicit StderrLogSink(bool raw_sjis = false) : raw_sjis_(raw_sjis) {}
  void WriteLine(std::string_view sjis_line) override;

 private:
  bool raw_sjis_;
  std::mutex mutex_;
};

// Keeps the lines, for tests.
class MemoryLogSink : public LogSink {
 public:
  void WriteLine(std::string_view sjis_line) override { lines_.emplace_back(sjis_line); }
  const std::vector<std::string>& lines() const { return lines_; }
  void clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace tovi
