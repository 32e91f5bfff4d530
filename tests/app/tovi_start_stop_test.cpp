// Starting and stopping the relay, the settings check, and the state rules of the frame.

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "fake_relay_parts.h"

namespace tovi {
namespace {

// The text ends inside its last section, so a test that appends a line such as "25=1" sets a key
// of that section.
constexpr const char* kCompleteSettings =
    "[Form1\\基本設定]\n4=pop.example.jp\n5=user\n6=cGFzcw==\n13=smtp.example.jp\n14=user\n"
    "17=phone@example.jp\n64=tovi@example.jp\n79=pc@example.jp\n80=名前\n84=0.5\n85=標準\n"
    "86=標準\n[Form1\\内蔵フィルター]\n3=10\n";

// Inside namespace tovi a plain "testing" is tovi::testing, so the GoogleTest base needs its
// leading "::".
class ToviStartStopTest : public ::testing::Test, public testing::AppFixture {
 protected:
  // The settings and the Web folder must exist before the Tovi object goes through Create and
  // FirstShow. A failed ASSERT here leaves only this helper; the test body would still go on.
  void Start(std::string_view settings = kCompleteSettings) {
    WriteSettings(settings);
    // An existing Web folder: no first run.
    std::filesystem::create_directories(folder.web_dir());
    tovi = MakeTovi();
    tovi->AttachParts({.receive_cycle = &cycle});
    ASSERT_EQ(tovi->Create(), std::nullopt);
    ASSERT_EQ(tovi->FirstShow(), FirstShowResult::kReady);
  }

  // Declared before tovi, which holds a pointer to it, so that the cycle is destroyed last.
  testing::RecordingReceiveCycle cycle;
  std::unique_ptr<Tovi> tovi;
};

// The message number starts at 5 to show that a start sets it back to 1. One tick runs at once,
// and the 60000 ms at the end hold two intervals of 30000 ms, which makes 3.
TEST_F(ToviStartStopTest, StartRunsOneTickAndArmsBothTimers) {
  Start();
  cycle.message_count = 3;
  tovi->state().next_message_no = 5;
  tovi->StartRelay();
  EXPECT_TRUE(tovi->state().running);
  EXPECT_EQ(cycle.connects, 1);
  EXPECT_EQ(cycle.disconnects, 0);
  EXPECT_EQ(cycle.handed_to_first_tick, 1);
  EXPECT_EQ(cycle.ticks, 1);
  EXPECT_EQ(tovi->state().next_message_no, 1);
  EXPECT_TRUE(tovi->receive_timer().enabled());
  EXPECT_EQ(tovi->receive_timer().interval(), std::chrono::milliseconds(30000));
  EXPECT_TRUE(tovi->minute_timer().enabled());
  EXPECT_TRUE(cycle.confirmed_counts.empty());
  loop.AdvanceBy(std::chrono::milliseconds(60000));
  EXPECT_EQ(cycle.ticks, 3);  // the receive timer went on ticking every 30 s
}

// 51 must be refused before any connection is made, and 50, the largest value allowed, must start.
TEST_F(ToviStartStopTest, MaximumPiecesAboveFiftyIsRefused) {
  // A settings file with 51 is corrected at load; a value set while running is checked here.
  Start();
  tovi->settings().SetText("最大分割数", "51");
  tovi->StartRelay();
  EXPECT_FALSE(tovi->state().running);
  EXPECT_EQ(cycle.connects, 0);
  EXPECT_TRUE(Logged("分割数は50以下に設定してください"));
  tovi->settings().SetText("最大分割数", "50");
  tovi->StartRelay();
  EXPECT_TRUE(tovi->state().running);
}

// Nine messages start without a question and ten is the first count that asks. Answering no must
// leave the relay idle, neither running nor receiving.
TEST_F(ToviStartStopTest, TooManyMessagesAsksFromAProductOfAHundred) {
  Start();
  cycle.message_count = 9;
  tovi->StartRelay();
  EXPECT_TRUE(cycle.confirmed_counts.empty());
  // Stopped here so that the second start begins from a stopped relay.
  tovi->StopRelay();

  cycle.message_count = 10;
  cycle.confirm_answer = false;
  tovi->StartRelay();
  EXPECT_EQ(cycle.confirmed_counts, (std::vector<int>{10}));
  EXPECT_FALSE(tovi->state().running);
  EXPECT_FALSE(tovi->state().receiving);
  EXPECT_TRUE(tovi->state().idle);
}

// A count of -1 stands for a failed connection. The receive timer stays on for the next attempt,
// but no tick may run without a connection.
TEST_F(ToviStartStopTest, ConnectionFailureLeavesTheRelayPollingButNotRunning) {
  Start();
  cycle.message_count = -1;
  tovi->StartRelay();
  EXPECT_FALSE(tovi->state().running);
  EXPECT_TRUE(tovi->receive_timer().enabled());
  EXPECT_EQ(cycle.ticks, 0);
}

// Unlike StopRelay, StopForShutdown must not request a close when the relay is stopped already,
// since the program is closing anyway. Both states with a live receive timer are covered: running,
// and retrying after a failed connection.
TEST_F(ToviStartStopTest, ClosingStopsARunningOrRetryingRelayWithoutClosingAgain) {
  Start();
  bool closed = false;
  tovi->on_close_requested = [&] { closed = true; };
  tovi->StartRelay();
  tovi->StopForShutdown();
  EXPECT_FALSE(tovi->state().running);
  EXPECT_TRUE(tovi->state().stop_requested);
  EXPECT_FALSE(tovi->receive_timer().enabled());
  tovi->StopForShutdown();  // stopped already: still no close request
  EXPECT_FALSE(closed);

  cycle.message_count = -1;
  tovi->StartRelay();
  // Without a live timer the checks after the next stop would prove nothing.
  ASSERT_TRUE(tovi->receive_timer().enabled());  // retrying the connection
  tovi->StopForShutdown();
  EXPECT_FALSE(tovi->receive_timer().enabled());
  EXPECT_TRUE(tovi->state().stop_requested);
  EXPECT_FALSE(closed);
}

// Only the receiving account is filled in, so it is the one that has no line among those expected.
// The check must go through all the settings and not stop at the first gap.
TEST_F(ToviStartStopTest, MissingSettingsAreAllReportedInOrder) {
  Start("[Form1\\基本設定]\n5=user\n85=\n");
  tovi->StartRelay();
  EXPECT_FALSE(tovi->state().running);
  std::vector<std::string> reported;
  for (const auto& line : tovi->monitor().lines()) {
    if (line.colour == NaviColour::kErr) reported.push_back(SjisToUtf8(line.text));
  }
  const std::vector<std::string> expected = {
      "受信用メールサーバーのポートが記入されていません（POP-PORT）",
      "受信用メールサーバー名が記入されていません（POPサーバー）",
      "受信用メールパスワードが記入されていません（POPパスワード）",
      "送信用のメールアカウントが記入されていません（SMTPアカウント）",
      "送信用メールサーバーのポートが記入されていません（SMTP-PORT）",
      "送信用メールサーバー名が記入されていません（SMTPサーバー）",
      "携帯電話のメールアドレスが記入されていません（携帯電話のメールアドレス）",
      "Toviのメールアドレスが記入されていません（Toviメールアドレス）",
      "PCのメールアドレスが記入されていません（メール発信時のメールアドレス）",
      "送信者の名前が記入されていません（発信者の名前）",
      "Toviの動作に必要な設定が記入されていません。",
      "",  // the message's "\n\r" makes two breaks in the pane
      "動作モニターを参考にして必要な設定をしてください",
  };
  // The control-password notice of the load comes first; the check's lines follow in order.
  ASSERT_GE(reported.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(reported.end() - expected.size(), reported.end()), expected);
}

// Calls the check directly, so the refusal is seen without starting the relay.
TEST_F(ToviStartStopTest, NumberingWithoutDomainIsRefusedFirst) {
  Start(std::string(kCompleteSettings) + "25=1\n");
  EXPECT_FALSE(tovi->ValidateSettings());
  EXPECT_TRUE(Logged("ドメイン名が"));
}

// The same call has two meanings: the first stops the running relay and both timers, the second
// finds it stopped and asks for the program to close.
TEST_F(ToviStartStopTest, StopWhileRunningStopsAndWhileStoppedCloses) {
  Start();
  bool closed = false;
  tovi->on_close_requested = [&] { closed = true; };
  tovi->StartRelay();
  tovi->StopRelay();
  EXPECT_FALSE(closed);
  EXPECT_FALSE(tovi->state().running);
  EXPECT_TRUE(tovi->state().stop_requested);
  EXPECT_FALSE(tovi->receive_timer().enabled());
  EXPECT_FALSE(tovi->minute_timer().enabled());
  tovi->StopRelay();
  EXPECT_TRUE(closed);
}

// The return value is the mode in force, not whether the change was taken: asking for false while
// the timer runs still gives true. The message number goes back to 1 in both cases, which is why
// it is set to 4 before each call.
TEST_F(ToviStartStopTest, DeleteModeCannotChangeWhileTheReceiveTimerRuns) {
  Start();
  tovi->state().next_message_no = 4;
  EXPECT_TRUE(tovi->SetDeleteProcessedMail(true));
  EXPECT_EQ(tovi->state().next_message_no, 1);
  tovi->StartRelay();
  tovi->state().next_message_no = 4;
  EXPECT_TRUE(tovi->SetDeleteProcessedMail(false));  // refused: the box is set back
  EXPECT_TRUE(Logged("Tovi動作中は変更できません"));
  EXPECT_EQ(tovi->state().next_message_no, 1);
}

// One minute after 0 days 23:59 is 1 day 0:00. From 2147483646 days the same step would reach
// 2147483647, the largest signed 32-bit value, and there the count goes back to 0 with a warning.
TEST_F(ToviStartStopTest, RunningTimeRollsOverAndWarnsAtTheLargestDayCount) {
  Start();
  tovi->running_time().set(0, 23, 59);
  tovi->TickRunningTime();
  EXPECT_EQ(SjisToUtf8(tovi->ShowRunningTime()), "1日0時間0分");
  tovi->running_time().set(2147483646, 23, 59);
  tovi->TickRunningTime();
  EXPECT_EQ(tovi->running_time().days(), 0);
  EXPECT_TRUE(Logged("すでに５００万年を経過している計算になります。"));
}

// The setting is read after each call, to show that a cancelled reset changes nothing and a
// confirmed one clears it.
TEST_F(ToviStartStopTest, FactoryResetWaitsForConfirmation) {
  Start();
  EXPECT_FALSE(tovi->ResetForUploadAsked());  // headless: cancelled
  EXPECT_EQ(tovi->settings().GetText("POPサーバー"), "pop.example.jp");
  ui.set_affirmative(true);
  EXPECT_TRUE(tovi->ResetForUploadAsked());
  EXPECT_EQ(tovi->settings().GetText("POPサーバー"), "");
}

// Looks at the file itself, where this setting is stored under key 4, because the object in memory
// would show the new value even without a save.
TEST_F(ToviStartStopTest, ShutdownSavesTheSettings) {
  Start();
  tovi->settings().SetText("POPサーバー", "new.example.jp");
  ASSERT_TRUE(tovi->Shutdown());
  EXPECT_NE(SettingsFileUtf8().find("4=new.example.jp"), std::string::npos);
  EXPECT_EQ(SjisToUtf8(tovi->CommandCharacterHint()), "(#@を除いたもの)");
}

}  // namespace
}  // namespace tovi
