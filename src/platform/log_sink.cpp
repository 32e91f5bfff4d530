#include "platform/log_sink.h"

#include <cstdio>

#include "text/code_page.h"

namespace tovi {

void StderrLogSink::Write(LogLevel, std::string_view sjis_line) {
  std::string line = raw_sjis_ ? std::string(sjis_line) : SjisToUtf8(sjis_line);
  line += '\n';
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tovi
