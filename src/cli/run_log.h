#pragma once
// Where `tovi run` writes its monitor (--log journal|stderr|FILE) and how much of it: -q only the
// red lines and the alerts, -v also the scripts' debug output.

#include <memory>
#include <string_view>

#include "cli/command_line.h"
#include "platform/log_sink.h"

namespace tovi::cli {

class RunLog {
 public:
  // Throws UsageError for -q with -v, or a log file that cannot be opened.
  explicit RunLog(const CommandLine& command_line);

  LogSink& sink() { return filter_; }
  // The run's closing error, also into a journal or file (stderr has it from main already).
  void RecordFailure(std::string_view sjis_message);

 private:
  StderrLogSink stderr_;
  LogLevel most_detailed_;
  std::unique_ptr<LogSink> destination_;  // null: stderr
  LevelFilterSink filter_;
};

}  // namespace tovi::cli
