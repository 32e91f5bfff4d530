#include "mailformat/mail_date.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace tovi {
namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

// GMime's layout: English names, and the offset in hours and minutes also in zones of half-hour,
// 45-minute and local-mean-time offsets (whose seconds are dropped; mail_date_test holds some).
// The zone is the C library's, as for every local time the program shows: GLib's local zone
// looks the zone's file up again for every date, three file-system calls per mail sent.
std::string MailDate(std::chrono::system_clock::time_point when) {
  const time_t seconds = std::chrono::system_clock::to_time_t(when);
  tm local{};
  if (!localtime_r(&seconds, &local)) return {};
  const long offset_minutes = local.tm_gmtoff / 60;
  const long offset = offset_minutes / 60 * 100 + offset_minutes % 60;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %+05ld", kDays[local.tm_wday],
                local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour,
                local.tm_min, local.tm_sec, offset);
  return text;
}

}  // namespace tovi
