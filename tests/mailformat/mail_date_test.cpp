// The Date field in local time, with its offset and English names whatever the zone.

#include "mailformat/mail_date.h"

#include <gmime/gmime.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "mailformat/gmime_handles.h"

namespace tovi {
namespace {

// Sets the process's time zone for one test and puts the old one back.
class ZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied because the pointer getenv returns may go stale at the next setenv,
    // which UseZone makes. A TZ that was not set leaves saved_ without a value, so TearDown can
    // tell it from one set to an empty text.
    if (const char* zone = getenv("TZ")) saved_ = zone;
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // localtime_r need not look at TZ again by itself, so each change of the variable, here and in
    // UseZone, is followed by tzset. Without it a later test could still run in this test's zone.
    tzset();
  }
  static void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// Seconds since 1970 become the clock's finer ticks, so a count far outside the clock's range
// would overflow. The test over the whole range takes its limits from the clock for that reason.
std::chrono::system_clock::time_point At(long long seconds) {
  return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

struct DateCase {
  const char* zone;
  long long seconds;
  const char* date;
};

class MailDateTest : public ZoneTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(MailDateTest, WritesLocalTimeWithItsOffset) {
  UseZone(GetParam().zone);
  EXPECT_EQ(MailDate(At(GetParam().seconds)), GetParam().date);
}

// One instant serves several zones: 1797754210 is 08:10:10 UTC, hence 17:10:10 at +0900 and
// 03:10:10 at -0500. The case of St. John's in June is midnight UTC less two and a half hours,
// which also moves the date back a day.
INSTANTIATE_TEST_SUITE_P(
    Zones, MailDateTest,
    ::testing::Values(DateCase{"UTC", 0, "Thu, 01 Jan 1970 00:00:00 +0000"},
                      DateCase{"Asia/Tokyo", 1797754210, "Sun, 20 Dec 2026 17:10:10 +0900"},
                      DateCase{"America/New_York", 1797754210, "Sun, 20 Dec 2026 03:10:10 -0500"},
                      DateCase{"Asia/Kolkata", 1797754210, "Sun, 20 Dec 2026 13:40:10 +0530"},
                      DateCase{"America/St_Johns", 1782000000, "Sat, 20 Jun 2026 21:30:00 -0230"},
                      DateCase{"Asia/Kathmandu", 1797754210, "Sun, 20 Dec 2026 13:55:10 +0545"},
                      // Local mean time, +09:18:59: the seconds of the offset are dropped.
                      DateCase{"Asia/Tokyo", -2840140800, "Thu, 01 Jan 1880 09:18:59 +0918"},
                      DateCase{"UTC", 951782400, "Tue, 29 Feb 2000 00:00:00 +0000"},
                      // West of Greenwich in local mean time, -04:56:02.
                      DateCase{"America/New_York", -2840140800, "Wed, 31 Dec 1879 19:03:58 -0456"},
                      DateCase{"Pacific/Kiritimati", 1797754210,
                               "Sun, 20 Dec 2026 22:10:10 +1400"}));

// GMime's formatter of GLib's local time, which the field was written with before.
std::string GMimeDate(long long seconds) {
  InitGMime();
  // GLib takes its local zone from TZ too, so UseZone steers both sides of the comparison. The
  // handle gives back the reference that the constructor returns.
  const std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> local(
      g_date_time_new_from_unix_local(seconds), &g_date_time_unref);
  return GText(g_mime_utils_header_format_date(local.get())).str();
}

TEST_F(ZoneTest, WritesWhatGMimeWroteForRandomTimesInManyZones) {
  // A fixed seed repeats the same instants on each run with the same standard library, and a
  // failure prints the zone and the second.
  std::mt19937_64 random(19);
  // From 1850 to 2150: local mean times, changes of rule and daylight saving time.
  std::uniform_int_distribution<long long> instants(-3786825600LL, 5680281600LL);
  for (const char* zone :
       {"UTC", "Asia/Tokyo", "Europe/London", "America/St_Johns", "Australia/Lord_Howe",
        "Asia/Kathmandu", "America/Sao_Paulo", "Pacific/Chatham", "Africa/Monrovia"}) {
    UseZone(zone);
    for (int i = 0; i < 2000; ++i) {
      const long long seconds = instants(random);
      ASSERT_EQ(MailDate(At(seconds)), GMimeDate(seconds)) << zone << " " << seconds;
    }
  }
}

// The field's old layout through printf, for the years before and after those GMime is held to.
std::string PrintfDate(long long seconds) {
  // Own tables indexed by tm_wday, where 0 is Sunday, and by tm_mon, where 0 is January. The names
  // strftime writes would follow the locale.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t time = seconds;
  tm local{};
  // Fails when the year does not fit in tm_year; the empty text then matches no date.
  if (!localtime_r(&time, &local)) return {};
  // Division and remainder both round toward zero and keep the sign, so hours and minutes combine
  // without a special case. At -9000 seconds: -150 minutes, then -200 and -30, together -230,
  // printed as -0230 because the width of 5 includes the sign.
  const long offset_minutes = local.tm_gmtoff / 60;
  const long offset = offset_minutes / 60 * 100 + offset_minutes % 60;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %+05ld", kDays[local.tm_wday],
                local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour,
                local.tm_min, local.tm_sec, offset);
  return text;
}

TEST_F(ZoneTest, WritesWhatPrintfWroteOverTheWholeRangeOfATimePoint) {
  using std::chrono::system_clock;
  // The cast drops the fraction toward zero, and the added second keeps a margin above the
  // smallest time point. With a 64-bit count of nanoseconds the range runs from -9223372035, in
  // 1677, to 9223372036, in 2262.
  const long long first = std::chrono::duration_cast<std::chrono::seconds>(
                              system_clock::time_point::min().time_since_epoch())
                              .count() +
                          1;
  const long long last = std::chrono::duration_cast<std::chrono::seconds>(
                             system_clock::time_point::max().time_since_epoch())
                             .count();
  std::mt19937_64 random(19);
  std::uniform_int_distribution<long long> instants(first, last);
  for (const char* zone : {"UTC", "Asia/Tokyo", "America/St_Johns", "Pacific/Chatham"}) {
    UseZone(zone);
    // The two ends, then the epoch and the second before it, where the count turns negative and
    // rounding in a division changes direction.
    for (long long seconds : {first, last, 0LL, -1LL}) {
      ASSERT_EQ(MailDate(At(seconds)), PrintfDate(seconds)) << zone << " " << seconds;
    }
    for (int i = 0; i < 2000; ++i) {
      const long long seconds = instants(random);
      ASSERT_EQ(MailDate(At(seconds)), PrintfDate(seconds)) << zone << " " << seconds;
    }
  }
}

}  // namespace
}  // namespace tovi
