/*
 * Writes log lines to stderr through one buffer, held_, which is written after each line or,
 * inside nested batches, when the outermost ends.
 */
#include "platform/log_sink.h"

#include <cstdio>

#include "text/code_page.h"

namespace tovi {

namespace {
// A batch holds at most about this much before it is written anyway.
constexpr std::size_t kMaxHeldBytes = 64 * 1024;
}  // namespace

void StderrLogSink::Write(LogLevel, std::string_view sjis_line) {
  std::lock_guard lock(mutex_);
  if (raw_sjis_) {
    held_ += sjis_line;
  } else {
    AppendSjisAsUtf8(sjis_line, held_);
  }
  held_ += '\n';
  // Tested after appending, so held_ can pass the limit by one line.
  if (batches_ == 0 || held_.size() > kMaxHeldBytes) WriteHeld();
}

void StderrLogSink::BeginBatch() {
  std::lock_guard lock(mutex_);
  ++batches_;
}

void StderrLogSink::EndBatch() {
  std::lock_guard lock(mutex_);
  // An end without a begin is ignored, keeping the count from going negative.
  if (batches_ > 0 && --batches_ == 0) WriteHeld();
}

void StderrLogSink::Flush() {
  std::lock_guard lock(mutex_);
  WriteHeld();
}

void StderrLogSink::WriteHeld() {
  if (held_.empty()) return;
  std::fwrite(held_.data(), 1, held_.size(), stderr);
  std::fflush(stderr);
  held_.clear();
}

}  // namespace tovi
