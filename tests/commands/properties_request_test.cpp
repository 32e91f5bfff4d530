// The properties dialog filled from words, on the real interpreter: what the script declares
// decides what may be set, as in the window.

#include "commands/properties_request.h"

#include <gtest/gtest.h>

#include "commands/relay_scripts.h"
#include "commands_fixture.h"
#include "text/sjis.h"

namespace tovi {
namespace {

using testing::S;

// Runs FillProperties against a real ScriptProperties. Open reads the row and the script's source,
// Fill applies the request, and Ok gives the row to compare as a whole, so a field changed by
// mistake fails too.
class PropertiesRequestTest : public ::testing::Test, public testing::CommandsFixture {
 protected:
  // running_time must stay declared above scripts: members are built in declaration order, and
  // this frame already uses it.
  PropertiesRequestTest()
      : scripts(RelayScriptsFrame{settings, monitor, state, running_time, current, loop, ui,
                                  dir / "Script"}) {}

  ScriptProperties Open(const ScriptEntry& row, const std::string& script) {
    std::string error;
    auto properties =
        ScriptProperties::Open(row, SplitLines(S(script)), scripts.selection(), error);
    EXPECT_TRUE(properties) << error;
    return *properties;
  }
  // The row "OK" gives after the request, or the refusal as UTF-8.
  std::string Fill(ScriptProperties& properties, PropertiesRequest request) {
    // An empty result means the request was accepted.
    return SjisToUtf8(FillProperties(properties, request));
  }

  RunningTime running_time;
  RelayScripts scripts;
  const ScriptEntry scheduled{"news", true,    S("一定間隔"), "03:00",  "NEWS",
                              "B",    S("月"), "m",           S("汎用")};
  const ScriptEntry plain{"plain", true, S("通常"), "", "", "", S("毎日"), "m", S("汎用")};
  // DefaultInterval makes the schedule settable, and SetKPXOption declares the options. The list
  // starts with a comma, so its first item is empty and the refusals name just B and C. kPlain has
  // neither call.
  static constexpr const char* kScheduled =
      "begin Title('t'); Memo('m'); SetKPXOption(',B,C'); DefaultInterval(diInterval, 300, dwMon);"
      " end.";
  static constexpr const char* kPlain = "begin Title('t'); Memo('m'); end.";
};

TEST_F(PropertiesRequestTest, AScheduledScriptTakesAnotherScheduleDaysAndOption) {
  ScriptProperties properties = Open(scheduled, kScheduled);
  // The dialog normalises what it takes: 7:30 comes back as 07:30 and 金月 as 月金, in week order.
  const std::string refusal =
      Fill(properties, {.schedule = {S("指定時間"), "7:30", S("金月")}, .option = "C"});
  ASSERT_EQ(refusal, "");
  EXPECT_EQ(properties.Ok(), (ScriptEntry{"news", true, S("指定時間"), "07:30", "NEWS", "C",
                                          S("月金"), "m", S("汎用")}));
}

// In a request {} leaves a value out, while "" gives an empty one: the last case is refused for
// naming no day, not for lacking a schedule.
TEST_F(PropertiesRequestTest, WhatTheDialogDoesNotOfferIsRefusedAndNothingChanges) {
  struct Case {
    bool scheduled;
    PropertiesRequest request;
    const char* refusal;
  } cases[] = {
      {false,
       {.schedule = {S("一定間隔"), "01:00", {}}},
       "plain runs 通常 (by mail and by menu); a start condition is set only for a script "
       "registered with a schedule"},
      {false,
       {.schedule = {{}, "01:00", {}}},
       "plain runs 通常 (by mail and by menu); a start "
       "condition is set only for a script registered with "
       "a schedule"},
      {false, {.option = "A"}, "plain offers no options"},
      {true, {.option = "D"}, "\"D\" is not an option of news; give one of: B, C"},
      // The first item is empty: the drop-down offers nothing to choose there.
      {true, {.option = ""}, "\"\" is not an option of news; give one of: B, C"},
      {true,
       {.schedule = {S("通常"), {}, {}}},
       "通常 is not offered here; give 一定間隔 or 指定時間"},
      {true, {.schedule = {{}, {}, ""}}, "曜日を一つ以上指定してください。"},
  };
  // Each case opens its own dialog, so no earlier request can colour the unchanged row expected
  // from Ok.
  for (const Case& c : cases) {
    const ScriptEntry& row = c.scheduled ? scheduled : plain;
    ScriptProperties properties = Open(row, c.scheduled ? kScheduled : kPlain);
    EXPECT_EQ(Fill(properties, c.request), c.refusal);
    EXPECT_EQ(properties.Ok(), row) << c.refusal;
  }
}

TEST_F(PropertiesRequestTest, APlainScriptKeepsNormalAndTakesItsDays) {
  ScriptProperties properties = Open(plain, kPlain);
  // 通常 is what the plain row already has, so naming it is no change of start condition, and the
  // days can be set without a schedule.
  ASSERT_EQ(Fill(properties, {.schedule = {S("通常"), {}, S("土日")}}), "");
  ScriptEntry expected = plain;
  expected.days = S("土日");
  EXPECT_EQ(properties.Ok(), expected);
}

}  // namespace
}  // namespace tovi
