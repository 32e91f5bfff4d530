#pragma once
// A log file: lines appended as UTF-8 (raw Shift_JIS with --sjis), one write each, so that
// several writers and `tail -f` see whole lines.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/log_sink.h"

namespace tovi {

class FileLogSink : public LogSink {
 public:
  // Opens `path` for appending, creating it with mode 0600 (the log names senders and
  // subjects). A symbolic link, a FIFO or any other file that is not a plain file is refused,
  // so that the log cannot be turned onto another file or hold the start up. Null, with
  // `error` set, when it cannot be opened.
  static std::unique_ptr<FileLogSink> Open(const std::filesystem::path& path, bool raw_sjis,
                                           LogSink& fallback, std::string& error);
  ~FileLogSink() override;
  FileLogSink(const FileLogSink&) = delete;
  FileLogSink& operator=(const FileLogSink&) = delete;

  // A line that cannot be written goes to `fallback`, after one line that says why.
  void Write(LogLevel level, std::string_view sjis_line) override;

 private:
  FileLogSink(int fd, bool raw_sjis, LogSink& fallback)
      : fd_(fd), raw_sjis_(raw_sjis), fallback_(fallback) {}

  int fd_;
  bool raw_sjis_;
  LogSink& fallback_;
  std::mutex mutex_;
  bool failed_before_ = false;
};

}  // namespace tovi
