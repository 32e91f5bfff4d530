// Integer expressions run from their compiled form must give what reading the text gives: the
// same values, the same errors, and the host's objects read as often and in the same order.
// Random expressions over every operator, sign, literal edge and a few names that must not be
// compiled (a Real, a String, a function call, an undefined name) run with the caches on and
// off; each runs three times in a loop, so the compiled form is used after its first reading.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expression_maker.h"
#include "recorded_run.h"
#include "script/poor_pascal.h"
#include "text/code_page.h"

namespace tovi::script {
namespace {

const ExpressionGrammar kIntegerGrammar = {{" = ", " <> ", " < ", " <= ", " > ", " >= "},
                                           {" + ", " - ", " or ", " xor "},
                                           {" * ", " div ", " mod ", " and ", " shl ", " shr "},
                                           {"0",     "1",        "2",         "7",
                                            "-1",    "63",       "64",        "9223372036854775807",
                                            "$FF",   "i",        "j",         "k",
                                            "r",     "s",        "Length(s)", "nothing",
                                            "(i)",   "twice(i)", "twice(k)",  "twice(twice(j))",
                                            "seven", "fails(i)"}};

// What a run showed: the printed values, the host's reads of the object, the error.
std::vector<std::string> RunExpression(const std::string& expression, bool caches) {
  TPoorPascal pp;
  pp.set_caches_enabled(caches);
  std::vector<std::string> seen;
  RecordPrints(pp, seen);
  RecordIntCalls(pp, seen);
  RecordIntObject(pp, seen);
  pp.Source = {"var i, j, n, x: Integer; r: Real; s: String;",
               "begin i := 3; j := -9223372036854775807 - 1; r := 2.5; s := '12';",
               "  for n := 1 to 3 do begin x := " + expression + "; print(IntToStr(x)) end;",
               "  if " + expression + " then print('true') else print('false');", "end."};
  RunRecordingError(pp, seen);
  return seen;
}

TEST(CompiledIntExpression, EdgesOfEveryOperatorGiveWhatReadingTheTextGives) {
  std::vector<std::string> expressions = {"j div -1",
                                          "j mod -1",
                                          "j * -1",
                                          "-j",
                                          "- - j",
                                          "j - 1",
                                          "i div 0",
                                          "i mod 0",
                                          "1 shl 63",
                                          "1 shl 64",
                                          "1 shl -1",
                                          "j shr 63",
                                          "j shr 127",
                                          "j shr 128",
                                          "not i",
                                          "not not i",
                                          "-7 div 2",
                                          "-7 mod 2",
                                          "7 mod -2",
                                          "$FF and not 15",
                                          "i xor i or 5",
                                          "k + k * k",
                                          "(k - k) div k",
                                          "k = k",
                                          "j div 7",
                                          "j mod 7",
                                          "-13 div 4",
                                          "-13 mod 4",
                                          "(j + 1) mod 64",
                                          "j div 1",
                                          "j mod 1",
                                          "k mod 3 - k",
                                          "j div $7FFFFFFFFFFFFFFF",
                                          "j mod 9223372036854775807",
                                          "-j div 2",
                                          "-j mod 2",
                                          "twice(1, 2)",
                                          "twice 1",
                                          "twice()",
                                          "twice((1)",
                                          "twice(1",
                                          "seven(1)",
                                          "seven + twice(k) * twice(k)",
                                          "fails(twice(k))",
                                          "Copy(s, 1)",
                                          "Length(s) = 2",
                                          "twice(r)",
                                          "twice(s) + 1",
                                          "Frac(r) + 1",
                                          "twice(-k) div twice(2)"};
  for (const char* op : {" = ", " <> ", " < ", " <= ", " > ", " >= "}) {
    for (const char* right : {"2", "3", "4"}) expressions.push_back(std::string("i") + op + right);
    expressions.push_back(std::string("i") + op + "i" + op + "i");
  }
  for (const std::string& expression : expressions) {
    EXPECT_EQ(RunExpression(expression, true), RunExpression(expression, false)) << expression;
  }
}

TEST(CompiledIntExpression, RandomExpressionsGiveWhatReadingTheTextGives) {
  ExpressionMaker maker(20261220, kIntegerGrammar);
  for (int n = 0; n < 3000; ++n) {
    const std::string expression = maker.Expression(3);
    ASSERT_EQ(RunExpression(expression, true), RunExpression(expression, false)) << expression;
  }
}

TEST(CompiledIntExpression, TheDepthLimitHoldsAsWhenReadFromText) {
  ExpectDepthLimitHolds("m := ", "1");
  // A call's arguments are read as deep as the call stands.
  ExpectDepthLimitHolds("m := ", "Length(IntToStr((((((((((1))))))))))) + 1");
}

}  // namespace
}  // namespace tovi::script
