// The workshop's run as logic: the refusals before anything runs, the check for a script that
// changes the address unconditionally, the error locator and the real run on the sample text.

#include <gtest/gtest.h>

#include <functional>

#include "commands/relay_scripts.h"
#include "commands_fixture.h"
#include "host/debug_output.h"
#include "host/error_locator.h"

namespace tovi {
namespace {

using testing::S;

class WorkshopRunTest : public ::testing::Test, public testing::CommandsFixture {
 protected:
  WorkshopRunTest()
      : scripts(RelayScriptsFrame{settings, monitor, state, running_time, current, loop, ui,
                                  dir / "Script"}) {}

  WorkshopRunOutcome Run(const std::string& script_utf8, const std::string& source = "mail") {
    return scripts.RunInWorkshop({S(script_utf8), source, false});
  }

  RunningTime running_time;
  RelayScripts scripts;
};

TEST_F(WorkshopRunTest, TheRealRunWorksOnTheSampleTextWithTheDebugInputs) {
  scripts.context().workshop.sender_address = "shop@example.jp";
  scripts.context().workshop.menu = "NEWS sports today";
  const WorkshopRunOutcome outcome =
      Run("begin\r\n if Pos('shop', MailAddress) = 0 then exit;\r\n"
          " if not MenuCheck('NEWS') then exit;\r\n"
          " Document := Document + MenuArg(2);\r\nend.\r\n");
  EXPECT_TRUE(outcome.ran);
  EXPECT_EQ(outcome.message, "");
  EXPECT_EQ(outcome.result_text, "mail\r\ntoday\r\n");
  EXPECT_TRUE(outcome.filter_result);  // on by default
  EXPECT_FALSE(outcome.error_marked);
  EXPECT_FALSE(scripts.workshop_busy());
  EXPECT_FALSE(scripts.context().workshop_run);
  // The check run emptied the inputs only for itself.
  EXPECT_EQ(scripts.context().workshop.sender_address, "shop@example.jp");
}

TEST_F(WorkshopRunTest, AnUnconditionalAddressChangeIsRefused) {
  WorkshopRunOutcome outcome = Run("begin ChangeMailAddress('x@y'); Document := 'ran'; end.");
  EXPECT_FALSE(outcome.ran);
  EXPECT_EQ(outcome.message,
            S("無条件にメールアドレスが変更される状態になっています\rChangeMailAddressが動作条件の"
              "後に書かれているか確認してください。"));
  EXPECT_FALSE(scripts.workshop_busy());

  outcome =
      Run("begin DefaultInterval(diInterval, 100, dwAll); ChangeMailAddress('x@y'); "
          "Document := 'ran'; end.");
  EXPECT_TRUE(outcome.ran);
  EXPECT_EQ(outcome.result_text, "ran\r\n");
}

TEST_F(WorkshopRunTest, ASenderAddressWithMarkupIsRefusedBeforeAnythingRuns) {
  scripts.debug().Add("earlier output");
  scripts.context().workshop.sender_address = "Taro <taro@example.jp>";
  const WorkshopRunOutcome outcome = Run("begin Document := 'ran'; end.");
  EXPECT_FALSE(outcome.ran);
  EXPECT_EQ(outcome.message, S("メールアドレスが異常です\n指定されたメールアドレス【Taro "
                               "<taro@example.jp>】"));
  EXPECT_EQ(scripts.debug().lines().size(), 1u);
  EXPECT_FALSE(outcome.started);  // the result pane keeps its text too
  // The refusal leaves the busy mark off, so the next run is not refused as busy.
  scripts.context().workshop.sender_address = "taro@example.jp";
  EXPECT_TRUE(Run("begin Document := 'ran'; end.").ran);
}

TEST_F(WorkshopRunTest, ASecondRunDuringARunIsRefused) {
  WorkshopRunOutcome nested;
  bool receive_allowed_during_run = true;
  loop.Post([&] {
    receive_allowed_during_run = state.receive_allowed;
    nested = Run("begin Document := 'nested'; end.");
  });
  const WorkshopRunOutcome outcome = Run("begin ProcessMessages; Document := 'outer'; end.");
  EXPECT_EQ(nested.message, S("まだKPXが実行中です。"));
  EXPECT_FALSE(nested.started);
  EXPECT_FALSE(nested.ran);
  EXPECT_TRUE(outcome.ran);
  EXPECT_EQ(outcome.result_text, "outer\r\n");
  // Receive ticks wait while the run lets messages through, and go on afterwards.
  EXPECT_FALSE(receive_allowed_during_run);
  EXPECT_TRUE(state.receive_allowed);
}

TEST_F(WorkshopRunTest, AFailingScriptIsLocatedAndReported) {
  // The check run on empty inputs leaves early; the locator, on the inputs, finds the line.
  scripts.context().workshop.sender_address = "shop@example.jp";
  const WorkshopRunOutcome outcome =
      Run("begin\r\n if Pos('shop', MailAddress) = 0 then exit;\r\n Document := 'a';\r\n"
          " Nonsense(;\r\nend.\r\n");
  EXPECT_TRUE(outcome.started);
  EXPECT_FALSE(outcome.ran);
  EXPECT_NE(outcome.message, "");
  EXPECT_TRUE(scripts.error_marks().marked);
  EXPECT_EQ(scripts.error_marks().last_line, 4);
  EXPECT_FALSE(scripts.workshop_busy());
  EXPECT_FALSE(scripts.context().workshop_run);
}

TEST_F(WorkshopRunTest, AStopEndsTheWholeRunNotOnlyThePartItHit) {
  // The check run leaves early; the locator's first prefix that loops is stopped, and neither
  // a longer prefix nor the real run starts the loop again.
  scripts.context().workshop.sender_address = "go@example.jp";
  int stops = 0;
  bool finished = false;
  std::function<void()> stop = [&] {
    if (finished) return;
    if (scripts.StopRunningScript()) ++stops;
    if (stops < 5) loop.Post(stop);
  };
  loop.Post(stop);
  const WorkshopRunOutcome outcome =
      Run("begin\r\n if Pos('go', MailAddress) = 0 then exit;\r\n"
          " while true do ProcessMessages;\r\n Document := 'after';\r\nend.\r\n");
  finished = true;
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(outcome.ran);
  EXPECT_EQ(outcome.message, "");
  EXPECT_FALSE(scripts.workshop_busy());
  // The next run is not taken for stopped.
  scripts.context().workshop.sender_address = "";
  const WorkshopRunOutcome next = Run("begin Document := 'ran'; end.");
  EXPECT_TRUE(next.ran) << next.message;
}

TEST_F(WorkshopRunTest, AWarningOfTheHostLibraryMarksTheRunAsFailed) {
  const WorkshopRunOutcome outcome = Run("begin Navigate(''); Document := 'done'; end.");
  EXPECT_TRUE(outcome.ran);
  EXPECT_TRUE(outcome.show_result_page);
  EXPECT_TRUE(outcome.error_marked);
  EXPECT_EQ(outcome.message, S("[KPX]\nエラーが発生しました"));
}

}  // namespace
}  // namespace tovi
