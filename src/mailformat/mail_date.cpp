#include "mailformat/mail_date.h"

#include <memory>

#include "mailformat/gmime_handles.h"

namespace tovi {

// GMime's own formatter: English names, and the offset in hours and minutes also in zones of
// half-hour, 45-minute and local-mean-time offsets (mail_date_test holds some).
std::string MailDate(std::chrono::system_clock::time_point when) {
  InitGMime();
  const std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> local(
      g_date_time_new_from_unix_local(std::chrono::system_clock::to_time_t(when)),
      &g_date_time_unref);
  // Out of GLib's years 1 to 9999, which system_clock's range never reaches.
  if (!local) return {};
  return GText(g_mime_utils_header_format_date(local.get())).str();
}

}  // namespace tovi
