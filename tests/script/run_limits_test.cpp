// The limits of one run: time (endless scripts, waits that outlast it), string size (greedy
// scripts), and running out of memory as a script error.

#include <gtest/gtest.h>

#include <chrono>
#include <new>

#include "script/poor_pascal.h"
#include "text/code_page.h"

namespace tovi::script {
namespace {

// Returns the message in UTF-8, or a fixed text for a normal end. Other exception types are not
// caught and fail the test.
std::string ErrorOf(TPoorPascal& pp) {
  try {
    pp.Run();
  } catch (const ScriptError& error) {
    return SjisToUtf8(error.what());
  }
  return "(no error)";
}

// The name becomes part of the test name, so it may hold only letters and digits; the source is a
// whole program on one line.
struct EndlessCase {
  const char* name;
  const char* source;
};

class TimeLimitTest : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(TimeLimitTest, AnEndlessRunFailsWithTheTimeLimitError) {
  TPoorPascal pp;
  // A wait that the run's host would carry out; here it lasts until asked whether it is done.
  pp.platform.wait_until = [](const std::function<bool()>& done) {
    // Nothing else ends this loop, so done must turn true once the time limit has passed;
    // otherwise PauseNobodyEnds would hang.
    while (!done()) {
    }
  };
  // Waits as long as it is asked to. LongSleep wants 100000000 ms, more than 27 hours, so handing
  // that over in one piece would hold the test far beyond its limit.
  pp.platform.sleep = [](std::int32_t milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
    }
  };
  // The expected message names this limit as 1 second; the two must be changed together.
  pp.set_time_limit(std::chrono::milliseconds(1000));
  pp.Source = {GetParam().source};
  EXPECT_EQ(ErrorOf(pp), "実行時間の制限(1秒)を超えたのでスクリプトを止めました");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeLimitTest,
    ::testing::Values(EndlessCase{"EmptyLoop", "begin while True do begin end; end."},
                      EndlessCase{"StatementLoop",
                                  "var i: Integer; begin while 1 do i := i + 1; end."},
                      EndlessCase{"Repeat", "begin repeat until False; end."},
                      EndlessCase{"LongSleep", "begin Sleep(100000000); end."},
                      EndlessCase{"PauseNobodyEnds", "begin Pause; end."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimeLimitTest, ARunWithinTheLimitAndARunWithoutOneEndNormally) {
  TPoorPascal pp;
  pp.Source = {"var i: Integer; begin for i := 1 to 1000 do i := i; end."};
  pp.set_time_limit(std::chrono::milliseconds(60000));
  EXPECT_EQ(ErrorOf(pp), "(no error)");
  // Zero switches the limit off. The same interpreter runs again, so this also replaces the 60
  // seconds set before.
  pp.set_time_limit(std::chrono::milliseconds(0));
  EXPECT_EQ(ErrorOf(pp), "(no error)");
}

struct GreedyCase {
  const char* name;
  const char* source;
};

class StringLimitTest : public ::testing::TestWithParam<GreedyCase> {};

TEST_P(StringLimitTest, AGreedyRunFailsBeforeTheStringPassesTheLimit) {
  TPoorPascal pp;
  // This is the 65536 in the expected message. Doubling starts at 2 bytes and reaches exactly
  // 65536 after 15 rounds, which is still allowed; the 16th would make 131072 and fails.
  // AdjacentLiterals grows by 12 bytes a round instead.
  pp.set_string_limit(1 << 16);
  pp.Source = {GetParam().source};
  EXPECT_EQ(ErrorOf(pp), "文字列が制限(65536バイト)を超えました");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringLimitTest,
    ::testing::Values(
        GreedyCase{"Doubling", "var s: String; begin s := 'ab'; while True do s := s + s; end."},
        GreedyCase{"AdjacentLiterals",
                   "var s: String; begin s := 'ab'; while True do s := s 'cdefghijklmn'; end."},
        GreedyCase{"Insert",
                   "var s: String; begin s := 'ab'; while True do s := Insert(s, s, 1); end."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringLimitTest, AStringAtTheLimitIsKept) {
  TPoorPascal pp;
  pp.set_string_limit(8);
  // Declared by the host rather than the script, so that the value can be looked up after the run.
  pp.AddStrVar("Result", "", false);
  pp.Source = {"begin Result := 'abcd' + 'efgh'; end."};
  EXPECT_EQ(ErrorOf(pp), "(no error)");
  EXPECT_EQ(pp.FindVar("Result")->text_value, "abcdefgh");
  // 4 + 4 bytes just fit the limit of 8; 4 + 5 make 9 and fail.
  pp.Source = {"begin Result := 'abcd' + 'efghi'; end."};
  EXPECT_EQ(ErrorOf(pp), "文字列が制限(8バイト)を超えました");
}

TEST(OutOfMemoryTest, RunningOutOfMemoryIsAScriptErrorAndTheNextRunWorks) {
  TPoorPascal pp;
  pp.DeclarePrototype = {"procedure Greedy; index 1;"};
  pp.ProcParam = [](const std::string&, std::int32_t, const ArgumentList&, std::int32_t&) {
    // Thrown from a host procedure, this takes the place of real exhaustion without using up
    // memory.
    throw std::bad_alloc();
  };
  pp.Source = {"begin Greedy; end."};
  EXPECT_EQ(ErrorOf(pp), "メモリが足りません");
  EXPECT_FALSE(pp.IsRunning());
  pp.Source = {"begin end."};
  EXPECT_EQ(ErrorOf(pp), "(no error)");
}

TEST(StoppedTest, TellsARunEndedByStopFromOneThatEndedItself) {
  TPoorPascal pp;
  pp.Source = {"begin end."};
  pp.Run();
  EXPECT_FALSE(pp.stopped());
  // Reaching the statement limit raises no ScriptError: Run returns as after a normal end, and
  // only stopped() tells the two apart.
  pp.set_statement_limit(10);
  pp.Source = {"var i: Integer; begin while True do i := 1; end."};
  pp.Run();
  EXPECT_TRUE(pp.stopped());
}

}  // namespace
}  // namespace tovi::script
