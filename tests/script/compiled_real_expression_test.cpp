// Real expressions, and Integer ones that turn Real, must give with the caches on what reading
// the text gives: the same value to the last bit, the same errors, and the host's objects read
// as often and in the same order. Each expression runs as a Real value, as an Integer value
// (which reads it as Real when it starts with a Real) and as an IF condition, three times in a
// loop, so that a compiled form is used after its first reading; between the rounds the Real
// variable changes.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "expression_maker.h"
#include "recorded_run.h"
#include "script/poor_pascal.h"
#include "text/code_page.h"

namespace tovi::script {
namespace {

const ExpressionGrammar kRealGrammar = {{" = ", " <> ", " < ", " <= ", " > ", " >= "},
                                        {" + ", " - ", " + ", " - ", " or "},
                                        {" * ", " / ", " * ", " / ", " div "},
                                        {"0",
                                         "1",
                                         "2",
                                         "7",
                                         "0.5",
                                         "1.5E2",
                                         "1e308",
                                         "2.5e-3",
                                         "0.0",
                                         "$10",
                                         "9223372036854775807",
                                         "r",
                                         "r",
                                         "r",
                                         "q",
                                         "q",
                                         "t",
                                         "i",
                                         "i",
                                         "j",
                                         "k",
                                         "k",
                                         "s",
                                         "v",
                                         "w",
                                         "Length(s)",
                                         "Frac(r)",
                                         "nothing",
                                         "(i)",
                                         "(r)",
                                         "('2.5')",
                                         "(s)",
                                         "(i + 1)",
                                         "(k * 2)",
                                         "(i div 2)",
                                         "(1 + 0.5)",
                                         "(-r)",
                                         "(-i)",
                                         "3.25",
                                         "0.1",
                                         "(r * 2 - q)",
                                         "(i - k)"}};

std::string Bits(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
  return text;
}

// What running `statement` three times showed: the values shown, the host's reads of the
// object, the error.
std::vector<std::string> RunStatement(const std::string& statement, bool caches) {
  TPoorPascal pp;
  pp.set_caches_enabled(caches);
  pp.DeclarePrototype = {"procedure print ( S: String ) ; Index 1;",
                         "procedure show ( R: Real ) ; Index 2;", "function big : Real ; Index 3;",
                         "function notanumber : Real ; Index 4;"};
  std::vector<std::string> seen;
  pp.ProcParam = [&](const std::string&, std::int32_t index, const ArgumentList& args,
                     std::int32_t& err_cd) {
    seen.push_back(index == 1 ? args[0].second.text_value : Bits(args[0].second.real_value));
    err_cd = 0;
  };
  pp.RealFuncParam = [&](const std::string&, std::int32_t index, const ArgumentList& args,
                         std::int32_t& err_cd, double& result) {
    if (index == 5) seen.push_back("half " + Bits(args[0].second.real_value));
    result = index == 3   ? std::numeric_limits<double>::infinity()
             : index == 4 ? std::numeric_limits<double>::quiet_NaN()
                          : args[0].second.real_value / 2;
    err_cd = 0;
  };
  RecordIntObject(pp, seen);
  pp.Source = {"var i, j, n, m: Integer; r, q, t, v, w, x: Real; s: String;",
               "begin i := 3; j := -9223372036854775807 - 1; r := 2.5; q := -0.001;",
               "  t := 4e18; v := big; w := notanumber; s := '12';",
               "  for n := 1 to 3 do begin",
               "    " + statement + ";",
               "    r := r * 1.5 - 0.125",
               "  end",
               "end."};
  RunRecordingError(pp, seen);
  return seen;
}

// The statements that read the expression in each of its contexts.
std::vector<std::string> Contexts(const std::string& expression) {
  return {"x := " + expression + "; show(x)", "m := " + expression + "; print(IntToStr(m))",
          "if " + expression + " then print('true') else print('false')",
          "show(" + expression + ")"};
}

// How many of the contexts ran to their end: the random test must not be mostly errors.
int ExpectSameBothWays(const std::string& expression) {
  int completed = 0;
  for (const std::string& statement : Contexts(expression)) {
    const std::vector<std::string> seen = RunStatement(statement, true);
    EXPECT_EQ(seen, RunStatement(statement, false)) << statement;
    if (seen.empty() || seen.back().rfind("error: ", 0) != 0) ++completed;
  }
  return completed;
}

TEST(CompiledRealExpression, EdgesGiveWhatReadingTheTextGives) {
  const std::vector<std::string> expressions = {
      "1 / 0",
      "0 / 0",
      "0.0 / 0",
      "1 / -0.0",
      "-0.0 / 0",
      "0 / -0.0",
      "r / 0",
      "(r - r) / 0",
      "r / (r - r)",
      "1e308 * 10",
      "1e308 + 1e308",
      "-1e308 - 1e308",
      "-1e308 * 10",
      "v",
      "-v",
      "v + 1",
      "v - v",
      "v * 0",
      "v / 2",
      "v / v",
      "1 / v",
      "v = v",
      "v > 1e308",
      "w",
      "-w",
      "w + 1",
      "w = w",
      "w <> w",
      "w < 1",
      "w >= w",
      "w / 0",
      "0 / w",
      "t * 2",
      "t * 3",
      "-t * 3",
      "t + t + t",
      "r * t",
      "-r",
      "- - r",
      "+r",
      "r = 2.5 = -1",
      "r < 3 = 0",
      "r mod 2",
      "r div 2",
      "r and 1",
      "r * (1 + 2",
      "(r",
      "r +",
      "r + s",
      "r + nothing",
      "(i + r)",
      "(2 + r) * 1",
      "(-i + r)",
      "(i + 1) / 2",
      "(i / 2)",
      "(k - k) / k",
      "k / k * k",
      "r + k",
      "k * 0.5 + k",
      "(k) / 2",
      "$10 / 4",
      "1.5E2 / r",
      "2.5e-3 * 1e-320",
      "1e-300 * 1e-300",
      "q * q * q",
      "-q / -q",
      "i / 3",
      "j / 1",
      "j * 1.0",
      "i - r",
      "i < r",
      "i = 3.0",
      "9223372036854775807 * 1.0",
      "(i div 2) + 0.5",
      "('x')",
      "('2.5') * 2",
      "(s + '5') * 1",
      "Frac(r) + r",
      "r + Length(s)",
      "(-j)",
      "(-j) / 2",
      "-(j)",
      "(- - j) * 1.0",
      "(r + (i))",
      "half(1, 2)",
      "half(r",
      "half()",
      "big",
      "big(1)",
      "half(v) - half(v)",
      "Length(s) / 2",
      "half(Length(s))",
      "(Length(s) + 1) / 2",
      "Copy(s, 1, 1)",
      "half(s)",
      "((r))",
      "((i)) / 2",
      "(((r * 2)))",
      ";",
  };
  for (const std::string& expression : expressions) ExpectSameBothWays(expression);
}

TEST(CompiledRealExpression, RandomExpressionsGiveWhatReadingTheTextGives) {
  ExpressionMaker maker(20261221, kRealGrammar);
  int completed = 0;
  constexpr int kExpressions = 1500;
  for (int n = 0; n < kExpressions && !HasFailure(); ++n) {
    completed += ExpectSameBothWays(maker.Expression(3));
  }
  EXPECT_GT(completed, kExpressions) << "too few of the runs ended without an error";
}

// Plain Real parentheses, an Integer part innermost in a Real expression and a Real part
// innermost in an Integer one: the deepest factor is the part's.
TEST(CompiledRealExpression, TheDepthLimitHoldsAsWhenReadFromText) {
  const std::vector<std::pair<std::string, std::string>> cases = {{"x := ", "r * 1.5"},
                                                                  {"x := ", "i + 1"},
                                                                  {"m := ", "r * 2"},
                                                                  {"m := ", "(r) + 1"},
                                                                  {"x := ", "Frac(((((r))))) * 2"}};
  for (const auto& [assignment, inner] : cases) ExpectDepthLimitHolds(assignment, inner);
}

// Far deeper than the limit: the compilers stop where the evaluator stops instead of running
// out of stack (which they did before), and the error is the evaluator's.
TEST(CompiledRealExpression, AnExpressionFarTooDeepFailsAsWhenReadFromText) {
  const std::string too_deep = std::string(200000, '(') + "1" + std::string(200000, ')');
  for (const char* assignment : {"x := ", "m := "}) {
    const std::string compiled = DeepRun(0, 0, assignment, too_deep, true);
    EXPECT_NE(compiled, "");
    EXPECT_EQ(compiled, DeepRun(0, 0, assignment, too_deep, false)) << assignment;
  }
}

}  // namespace
}  // namespace tovi::script
