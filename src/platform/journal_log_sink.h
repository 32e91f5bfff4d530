#pragma once
// The systemd journal as the log: each line one entry with the priority of its level, under the
// identifier "tovi"; the journal keeps the time and the text is UTF-8, whatever --sjis says.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/log_sink.h"

namespace tovi {

// Hands one entry's fields ("MESSAGE=...", "PRIORITY=6", ...) to the journal; 0 or a negative
// errno, as sd_journal_sendv answers.
using JournalSend = std::function<int(const std::vector<std::string>& fields)>;

// The real journal, through libsystemd.
JournalSend SystemdJournalSend();

// The syslog priority of a level: err, warning, info, debug.
int JournalPriority(LogLevel level);

class JournalLogSink : public LogSink {
 public:
  // A line the journal refuses (no journald, a full queue) goes to `fallback`, after one line
  // that says why, so that nothing is lost.
  JournalLogSink(JournalSend send, LogSink& fallback)
      : send_(std::move(send)), fallback_(fallback) {}

  void Write(LogLevel level, std::string_view sjis_line) override;
  bool KeepsTime() const override { return true; }

 private:
  JournalSend send_;
  LogSink& fallback_;
  std::mutex mutex_;
  bool failed_before_ = false;
};

}  // namespace tovi
