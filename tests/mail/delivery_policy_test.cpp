// When kept mails are tried again: the growing pause after temporary failures, and the mark that
// tells a settings change after a permanent refusal.

#include "mail/delivery_policy.h"

#include <gtest/gtest.h>

#include "app/app_fixture.h"

namespace tovi::testing {
namespace {

TEST(RetryPauseTicksTest, DoublesWithEachFailureUpToAnHour) {
  struct Case {
    int failures;
    long long interval_ms;
    int ticks;
  };
  // The pause starts at one tick and doubles: six failures give 2^5 = 32. An hour is the ceiling,
  // so seven give 60 at one-minute ticks, not 64. An interval above an hour still waits one tick,
  // a zero interval must not be divided by, and 1000 failures must not overflow the doubling.
  const Case cases[] = {
      {0, 60000, 1},    {1, 60000, 1},  {2, 60000, 2},      {3, 60000, 4},  {4, 60000, 8},
      {6, 60000, 32},   {7, 60000, 60}, {50, 60000, 60},    {9, 600000, 6}, {3, 7200000, 1},
      {40, 1000, 3600}, {2, 0, 2},      {1000, 30000, 120},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RetryPauseTicks(c.failures, Milliseconds(c.interval_ms)), c.ticks)
        << c.failures << " failures, " << c.interval_ms << " ms";
  }
}

class SendSettingsMarkTest : public AppFixture, public ::testing::Test {};

TEST_F(SendSettingsMarkTest, ChangesWithWhatDecidesTheSendButNotWithPasswordsOrLayout) {
  std::unique_ptr<Tovi> tovi = MakeTovi();
  SettingsStore& settings = tovi->settings();
  const std::string before = SendSettingsMark(settings);
  EXPECT_EQ(before.size(), 16u);
  EXPECT_EQ(SendSettingsMark(settings), before);

  settings.SetText("携帯電話のメールアドレス", "other@mobile.example.jp");
  // The mark is taken again after each checked change, so every comparison is about the settings
  // changed since then.
  const std::string phone_changed = SendSettingsMark(settings);
  EXPECT_NE(phone_changed, before);
  settings.SetText("最大文字数", "123");
  EXPECT_NE(SendSettingsMark(settings), phone_changed);

  const std::string now = SendSettingsMark(settings);
  settings.SetText("SMTP-AuthPass", "a new secret");
  settings.SetInt("動作モニターウインドウ分割高", 77);
  // Both settings were changed before this check, so neither may enter the mark.
  EXPECT_EQ(SendSettingsMark(settings), now);
}

}  // namespace
}  // namespace tovi::testing
