#pragma once
// Where headless output goes: one Shift_JIS line at a time with its level, converted at this
// edge. Lines of a batch (the lines of one relayed mail) may be held and written together.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tovi {

// How much a line matters, most first; the journal's priorities are named after these.
enum class LogLevel {
  kError,    // an alert: something the user is told in a box
  kWarning,  // a red monitor line
  kInfo,     // every other monitor line, row, message, question and answer
  kDebug,    // detail asked for (-v): the scripts' debug output
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(LogLevel level, std::string_view sjis_line) = 0;
  // Whether the destination stamps each line with its own time (the journal does), so that the
  // writer need not.
  virtual bool KeepsTime() const { return false; }

  void WriteLine(std::string_view sjis_line) { Write(LogLevel::kInfo, sjis_line); }
  // Between these, lines may be held back and written together at the end or at a Flush.
  // Batches nest; the outermost one ends the holding.
  virtual void BeginBatch() {}
  virtual void EndBatch() {}
  // Writes what is held now; the batch goes on.
  virtual void Flush() {}
};

// Writes to stderr, as UTF-8 unless the raw Shift_JIS bytes were asked for. A batch's lines go
// out in one write: a write for each line costs a relayed mail more than its filtering.
class StderrLogSink : public LogSink {
 public:
  explicit StderrLogSink(bool raw_sjis = false) : raw_sjis_(raw_sjis) {}
  ~StderrLogSink() override { Flush(); }
  StderrLogSink(const StderrLogSink&) = delete;
  StderrLogSink& operator=(const StderrLogSink&) = delete;

  void Write(LogLevel level, std::string_view sjis_line) override;
  void BeginBatch() override;
  void EndBatch() override;
  void Flush() override;

 private:
  // Writes `held_`; the mutex is held.
  void WriteHeld();

  bool raw_sjis_;
  std::mutex mutex_;
  int batches_ = 0;   // batches begun and not ended
  std::string held_;  // lines of the batch not yet written
};

// Passes on the lines at `most_detailed` or more important; drops the rest (-q, -v).
class LevelFilterSink : public LogSink {
 public:
  LevelFilterSink(LogSink& next, LogLevel most_detailed)
      : next_(next), most_detailed_(most_detailed) {}
  void Write(LogLevel level, std::string_view sjis_line) override {
    if (level <= most_detailed_) next_.Write(level, sjis_line);
  }
  bool KeepsTime() const override { return next_.KeepsTime(); }
  void BeginBatch() override { next_.BeginBatch(); }
  void EndBatch() override { next_.EndBatch(); }
  void Flush() override { next_.Flush(); }

 private:
  LogSink& next_;
  LogLevel most_detailed_;
};

// Keeps the lines, for tests.
class MemoryLogSink : public LogSink {
 public:
  void Write(LogLevel level, std::string_view sjis_line) override {
    lines_.emplace_back(sjis_line);
    levels_.push_back(level);
  }
  const std::vector<std::string>& lines() const { return lines_; }
  const std::vector<LogLevel>& levels() const { return levels_; }
  void clear() {
    lines_.clear();
    levels_.clear();
  }

 private:
  std::vector<std::string> lines_;
  std::vector<LogLevel> levels_;
};

}  // namespace tovi
