// The Date field in local time, with its offset and English names whatever the zone.

#include "mailformat/mail_date.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace tovi {
namespace {

// Sets the process's time zone for one test and puts the old one back.
class ZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* zone = getenv("TZ")) saved_ = zone;
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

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
                      DateCase{"UTC", 951782400, "Tue, 29 Feb 2000 00:00:00 +0000"}));

}  // namespace
}  // namespace tovi
