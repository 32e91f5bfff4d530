/*
 * Runs LocateScriptError on short scripts and checks how closely it pins down a failure. Locate
 * gathers the three results of a call: the debug lines, the marks for the editor and the message
 * of the error that leaves the call. The expected line numbers count from one, in the text as in
 * the marks.
 */
#include "host/error_locator.h"

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace tovi {
namespace {

struct Located {
  std::vector<std::string> output;
  ErrorMarks marks;
  std::string error = "(no error)";
};

Located Locate(const std::vector<std::string>& lines) {
  testing::HostFixture f;
  Located located;
  std::vector<std::string> sjis;
  // The interpreter works on Shift-JIS, so the script goes in converted and the message and output
  // come back as UTF-8.
  for (const auto& line : lines) sjis.push_back(Utf8ToSjis(line));
  try {
    LocateScriptError(f.pp, f.host, f.context, f.document, Utf8ToSjis("mail line\r\n"), sjis,
                      f.debug, located.marks);
  } catch (const script::ScriptError& error) {
    located.error = SjisToUtf8(error.what());
  }
  located.output = f.DebugUtf8();
  // Both flags must be off again after the call, also when it ended by throwing, or a later run on
  // this context would inherit them.
  EXPECT_FALSE(f.context.trial_mode);
  EXPECT_FALSE(f.context.workshop_run);
  return located;
}

TEST(LocateScriptError, NamesTheFailingLine) {
  const Located located = Locate({"var x: Integer;", "begin", "  x := 1;", "  print('quiet');",
                                  "  x := y;", "end."});
  EXPECT_EQ(located.error, "変数または関数は定義されていません[y]");
  EXPECT_EQ(located.output, (std::vector<std::string>{"5行でエラー", "→   x := y;"}));
  EXPECT_TRUE(located.marks.marked);
  EXPECT_EQ(located.marks.first_line, 5);
  EXPECT_EQ(located.marks.last_line, 5);
}

TEST(LocateScriptError, NamesTheRangeSinceTheLastCleanPrefix) {
  const Located located =
      Locate({"var x: Integer;", "begin", "  x :=", "  1 +", "  'a' z;", "end."});
  EXPECT_EQ(located.output, (std::vector<std::string>{"2～5行の範囲でエラー", "→   'a' z;"}));
  EXPECT_EQ(located.marks.first_line, 2);  // the line after the clean VAR line
  EXPECT_EQ(located.marks.last_line, 5);
}

TEST(LocateScriptError, AFirstLineThatFailsIsLineOne) {
  const Located located = Locate({"foo;", "print('x');"});
  EXPECT_EQ(located.output, (std::vector<std::string>{"1行でエラー", "→ foo;"}));
}

TEST(LocateScriptError, ACleanScriptLocatesNothing) {
  const Located located = Locate({"print('x');", "ip(LineSearch('mail'));"});
  EXPECT_EQ(located.error, "(no error)");
  EXPECT_FALSE(located.marks.marked);
  // Trial mode: no print and no traces; ip writes, once for the one prefix that reaches it.
  EXPECT_EQ(located.output, std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace tovi
