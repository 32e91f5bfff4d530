// Integer expressions whose first operand is a String read a string expression and take the
// number its text reads as: a comparison gives -1 or 0. With the caches on, a comparison of two
// operands runs from its compiled form; every pair of operands under every comparison, and the
// shapes that must stay with the evaluator (joined strings, chained comparisons, calls, other
// types), must give what reading the text gives, with the host's string object read as often
// and in the same order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorded_run.h"
#include "script/poor_pascal.h"
#include "text/code_page.h"
#include "text/sjis_literal.h"

namespace tovi::script {
namespace {

// What running `statement` three times showed: the values printed, the object's reads, the
// error.
std::vector<std::string> RunStatement(const std::string& statement, bool caches) {
  TPoorPascal pp;
  pp.set_caches_enabled(caches);
  std::vector<std::string> seen;
  RecordPrints(pp, seen);
  pp.DeclarePrototype.push_back("function tag ( S: String ) : String ; Index 2;");
  pp.StrFuncParam = [&](const std::string&, std::int32_t, const ArgumentList& args,
                        std::int32_t& err_cd, std::string& result) {
    seen.push_back("tag " + args[0].second.text_value);
    result = args[0].second.text_value + "!";
    err_cd = 0;
  };
  int reads = 0;
  pp.AddStrObj("o", "", false, 1);
  pp.StrObjParam = [&](const std::string&, std::int32_t, std::uint8_t mode, std::int32_t& err_cd,
                       std::string& value) {
    if (mode == 0) value = ++reads % 2 == 0 ? "abc" : "ab";
    seen.push_back("read o");
    err_cd = 0;
  };
  pp.Source = {"var n, m, i: Integer; a, b, e, h, s: String; r: Real;",
               "begin a := 'abc'; b := 'abd'; e := ''; s := '12'; i := 3; r := 1.5;",
               "  h := '" + Sjis("ア") + "';",
               "  for n := 1 to 3 do begin",
               "    " + statement + ";",
               "    a := a + 'c'",
               "  end",
               "end."};
  RunRecordingError(pp, seen);
  return seen;
}

void ExpectSameBothWays(const std::string& expression) {
  for (const std::string& statement :
       {"if " + expression + " then print('true') else print('false')",
        "m := " + expression + "; print(IntToStr(m))",
        "m := (" + expression + ") * 2 + 1; print(IntToStr(m))"}) {
    EXPECT_EQ(RunStatement(statement, true), RunStatement(statement, false)) << statement;
  }
}

TEST(CompiledStringComparison, EveryPairOfOperandsGivesWhatReadingTheTextGives) {
  const std::vector<std::string> operands = {
      "a",   "b",     "e",    "o",      "h",
      "s",   "'abc'", "'ab'", "''",     "'a'",
      "'z'", "'12'",  "#65",  "'abcc'", "'" + Sjis("ア") + "'"};
  for (const char* op : {" = ", " <> ", " < ", " <= ", " > ", " >= "}) {
    for (const std::string& left : operands) {
      for (const std::string& right : operands) ExpectSameBothWays(left + op + right);
    }
  }
}

TEST(CompiledStringComparison, ShapesLeftToTheEvaluatorGiveWhatReadingTheTextGives) {
  const std::vector<std::string> expressions = {
      "a + b = 'abcabd'",
      "a = b + 'x'",
      "'ab' 'c' = a",
      "a = 'ab' 'c'",
      "a < b = e",
      "a < b < 'x'",
      "a = Copy(a, 1, 3)",
      "Copy(a, 1, 3) = a",
      "a = i",
      "a = r",
      "a = nothing",
      "a =",
      "a",
      "s",
      "o",
      "a = 'abc' + o",
      "(a) = b",
      "a = (b)",
      "a = #$",
      "#$ = a",
      "a = 'x'''",
      "-a = b",
      "a b",
      "a = b c",
      "a = b and 1",
      "a = b + 1",
      "o = o",
      "o <> a",
      "a = b) + (1",
      "s = 12",
      "a = 'abc' = '-1'",
      "a <> b = '0'",
  };
  for (const std::string& expression : expressions) ExpectSameBothWays(expression);
}

}  // namespace
}  // namespace tovi::script
