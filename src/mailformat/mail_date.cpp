#include "mailformat/mail_date.h"

#include <time.h>

namespace tovi {
namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// `value` in at least `width` digits, as printf's "%0*ld" writes a number that is not negative.
void AppendDigits(std::string& out, long value, int width) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = count; i < width; ++i) out += '0';
  while (count > 0) out += digits[--count];
}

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
  // Written by hand: printf's format parsing took more than the rest of the field.
  std::string text;
  text.reserve(32);
  text.append(kDays[local.tm_wday]).append(", ");
  AppendDigits(text, local.tm_mday, 2);
  text.append(" ").append(kMonths[local.tm_mon]).append(" ");
  // A time point's range holds years of four digits only.
  AppendDigits(text, local.tm_year + 1900L, 4);
  text += ' ';
  AppendDigits(text, local.tm_hour, 2);
  text += ':';
  AppendDigits(text, local.tm_min, 2);
  text += ':';
  AppendDigits(text, local.tm_sec, 2);
  text += ' ';
  text += offset < 0 ? '-' : '+';
  AppendDigits(text, offset < 0 ? -offset : offset, 4);
  return text;
}

}  // namespace tovi
