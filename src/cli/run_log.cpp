/*
 * Builds the chain a monitor line passes through: a level filter in front, then the chosen journal
 * or file, or stderr when neither was named. Journal and file sinks also receive the stderr sink
 * as their fallback.
 */
#include "cli/run_log.h"

#include "platform/file_log_sink.h"
#include "platform/journal_log_sink.h"

namespace tovi::cli {
namespace {

// Gives the most detailed level let through: kInfo without a flag, kWarning for -q and kDebug for
// -v.
LogLevel MostDetailed(const CommandLine& command_line) {
  const bool quiet = command_line.flag("quiet");
  const bool verbose = command_line.flag("verbose");
  if (quiet && verbose) throw UsageError("-q and -v exclude each other");
  if (quiet) return LogLevel::kWarning;
  return verbose ? LogLevel::kDebug : LogLevel::kInfo;
}

// "journal" and "stderr" name destinations; anything else is a file ("./journal" for a file of
// that name).
std::unique_ptr<LogSink> OpenDestination(const CommandLine& command_line, LogSink& fallback) {
  const std::optional<std::string> target = command_line.option("log");
  // Null makes the constructor point the filter at stderr_.
  if (!target || *target == "stderr") return nullptr;
  if (*target == "journal") return std::make_unique<JournalLogSink>(SystemdJournalSend(), fallback);
  if (target->empty()) throw UsageError("--log needs journal, stderr or a file name");
  std::string error;
  auto file = FileLogSink::Open(*target, command_line.sjis(), fallback, error);
  if (!file) throw UsageError("--log: " + command_line.Internal(*target) + ": " + error);
  return file;
}

}  // namespace

// Members are initialized in the order the class declares them, so stderr_ must stay declared
// before destination_, and both before filter_, which refer to them.
RunLog::RunLog(const CommandLine& command_line)
    : stderr_(command_line.sjis()),
      most_detailed_(MostDetailed(command_line)),
      destination_(OpenDestination(command_line, stderr_)),
      filter_(destination_ ? *destination_ : stderr_, most_detailed_) {}

// Writes straight to the destination, past the level filter, and does nothing when the run logs to
// stderr.
void RunLog::RecordFailure(std::string_view sjis_message) {
  if (destination_) destination_->Write(LogLevel::kError, "error: " + std::string(sjis_message));
}

}  // namespace tovi::cli
