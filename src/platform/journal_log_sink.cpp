/*
 * Sends each log line to the systemd journal as one entry, or to a fallback sink when the journal
 * refuses it. Write converts the line to UTF-8 and hands its fields to the send function, whose
 * negative errno selects the fallback.
 */
#include "platform/journal_log_sink.h"

#include <sys/uio.h>
#include <syslog.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/code_page.h"

namespace tovi {

namespace {

constexpr const char* kJournalSocket = "/run/systemd/journal/socket";

}  // namespace

JournalSend SystemdJournalSend() {
  return [](const std::vector<std::string>& fields) {
    // Without a journald libsystemd drops the entry and answers success; the log must then
    // go elsewhere.
    if (::access(kJournalSocket, W_OK) != 0) return -errno;
    std::vector<iovec> entry;
    entry.reserve(fields.size());
    for (const std::string& field : fields) {
      // iovec wants a non-const pointer, though sending only reads. The entries point into
      // `fields`, which must outlive the call.
      entry.push_back({const_cast<char*>(field.data()), field.size()});
    }
    return sd_journal_sendv(entry.data(), static_cast<int>(entry.size()));
  };
}

int JournalPriority(LogLevel level) {
  switch (level) {
    case LogLevel::kError:
      return LOG_ERR;
    case LogLevel::kWarning:
      return LOG_WARNING;
    case LogLevel::kInfo:
      return LOG_INFO;
    case LogLevel::kDebug:
      return LOG_DEBUG;
  }
  return LOG_INFO;
}

void JournalLogSink::Write(LogLevel level, std::string_view sjis_line) {
  const std::vector<std::string> fields = {
      "MESSAGE=" + SjisToUtf8(sjis_line),
      "PRIORITY=" + std::to_string(JournalPriority(level)),
      "SYSLOG_IDENTIFIER=tovi",
  };
  // Guards failed_before_ and keeps the notice directly ahead of the first refused line. The
  // notice comes once, but later lines still try the journal first.
  std::lock_guard lock(mutex_);
  const int result = send_(fields);
  if (result >= 0) return;
  if (!failed_before_) {
    failed_before_ = true;
    fallback_.Write(LogLevel::kWarning, "[log] the journal refused a line (" +
                                            std::string(std::strerror(-result)) +
                                            "); the log goes on here");
  }
  fallback_.Write(level, sjis_line);
}

}  // namespace tovi
