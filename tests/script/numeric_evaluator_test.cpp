// The Integer and Real evaluators read one grammar (numeric_evaluator.h) with the operators of
// their type. A table of expressions over every operator, sign, literal, parenthesis, name and
// call of both types, and the errors each turn can raise, with what each printed when the two
// evaluators were still written apart; all run with the caches off, so that the text is read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/poor_pascal.h"
#include "text/code_page.h"

namespace tovi::script {
namespace {

// What assigning the expression to a variable of the type and printing it shows.
std::string Evaluate(const std::string& type, const std::string& expression) {
  TPoorPascal pp;
  pp.set_caches_enabled(false);
  pp.DeclarePrototype = {"procedure print ( S: String ) ; Index 1;"};
  // Stays empty when the script ends without printing, which then differs from any row that
  // expects text.
  std::string seen;
  pp.ProcParam = [&](const std::string&, std::int32_t, const ArgumentList& args,
                     std::int32_t& err_cd) {
    seen = SjisToUtf8(args[0].second.text_value);
    err_cd = 0;
  };
  // print takes a String, so x goes through the converter of its own type. An Integer row
  // therefore shows what was left after the value was stored as an Integer.
  const std::string show = type == "Real" ? "FloatToStr(x)" : "IntToStr(x)";
  // The rows rely on these starting values: i = 7, r = 2.5 and s = '12'. For example, r * 2 shows
  // 5 and Length(s) / 4 shows 0.5, so changing a value here changes the expected column. The
  // expression is pasted in as text and closed by a semicolon, which is how the row with a lone
  // semicolon tests an empty right side.
  pp.Source = {"var x: " + type + "; i: Integer; r: Real; s: String;",
               "begin i := 7; r := 2.5; s := '12';", "  x := " + expression + ";",
               "  print(" + show + ");", "end."};
  try {
    pp.Run();
  } catch (const ScriptError& error) {
    // The prefix lets one column of the table hold both results and errors.
    return std::string("error: ") + SjisToUtf8(error.what());
  }
  return seen;
}

// One expression, the type of the variable it is assigned to, and the printed value or the error
// with its prefix.
struct Row {
  const char* type = "";
  const char* expression = "";
  const char* shows = "";
};

// Comparisons give -1 for true and 0 for false, and they chain: in r = 2.5 = -1 the first
// comparison gives -1, which then equals -1. Bit operators run left to right here: i shl 2 shr 1
// goes from 7 to 28 to 14, and i and 3 or 8 xor 1 goes to 3, 11 and 10. A shift by 64 gives 0 and
// the largest Integer plus 1 wraps to the smallest, results that plain signed C++ operators do not
// promise.
TEST(NumericEvaluator, EveryTurnOfBothGrammarsGivesWhatItGave) {
  // In the Integer rows the first operand steers the reading: r * 2 shows 5, not 4, so 2.5 is
  // multiplied before the cut to Integer, and s + '3' is joined to '123' before it is converted,
  // while i * r starts as Integer and is a type error. An operator the type does not have ends the
  // expression: i / 2 keeps 7 and r mod 2 keeps 2.5. Inside parentheses the same stop comes where
  // the closing one is due, so (i / 2) is an error.
  const std::vector<Row> rows = {
      {"Real", "1.5 + 2", "3.5"},
      {"Real", "r * 2", "5"},
      {"Real", "r / 2", "1.25"},
      {"Real", "7 / 2", "3.5"},
      {"Real", "1 / 0", "error: 0で除算しました"},
      {"Real", "0 / 0", "error: 浮動小数点数の演算が不正です"},
      {"Real", "0.0 / 0", "error: 浮動小数点数の演算が不正です"},
      {"Real", "-r", "-2.5"},
      {"Real", "- - r", "2.5"},
      {"Real", "+r", "2.5"},
      {"Real", "r - 0.5 * 4", "0.5"},
      {"Real", "(r + 1) * 2", "7"},
      {"Real", "(i + 1) / 2", "4"},
      {"Real", "(s + '5') * 1", "125"},
      {"Real", "('2.5')", "2.5"},
      {"Real", "(i div 2) + 0.5", "3.5"},
      {"Real", "r = 2.5", "-1"},
      {"Real", "r <> 2.5", "0"},
      {"Real", "r < 3", "-1"},
      {"Real", "r <= 2.5", "-1"},
      {"Real", "r > 2.5", "0"},
      {"Real", "r >= 3", "0"},
      {"Real", "r = 2.5 = -1", "-1"},
      {"Real", "1e308 * 10", "error: 浮動小数点数のオーバーフローです"},
      {"Real", "1e308 + 1e308", "error: 浮動小数点数のオーバーフローです"},
      {"Real", "-1e308 * 10", "error: 浮動小数点数のオーバーフローです"},
      {"Real", "-1e308 - 1e308", "error: 浮動小数点数のオーバーフローです"},
      {"Real", "i", "7"},
      {"Real", "i / 3", "2.33333333333333"},
      {"Real", "s", "error: 変数の型が違います[s]"},
      {"Real", "r + s", "error: 変数の型が違います[s]"},
      {"Real", "nothing", "error: 変数または関数は定義されていません[nothing]"},
      {"Real", "Length(s) / 4", "0.5"},
      {"Real", "Copy(s, 1, 1)", "error: 関数の戻り値の型が違います[Copy]"},
      {"Real", "Frac(r) + Int(r)", "2.5"},
      {"Real", "StrToFloat('3.25') * 2", "6.5"},
      {"Real", "not r", "error: 変数または関数は定義されていません[not]"},
      {"Real", "r mod 2", "2.5"},
      {"Real", "r div 2", "2.5"},
      {"Real", "(r", "error: 右括弧がありません"},
      {"Real", "r * (1 + 2", "error: 右括弧がありません"},
      {"Real", "r +", "error: 文法エラーです[]"},
      {"Real", "$10 / 4", "0"},
      {"Real", "1.5E2", "150"},
      {"Real", "(-r)", "-2.5"},
      {"Real", "-(r)", "-2.5"},
      {"Real", "r * -2", "-5"},
      {"Real", "r - -2", "4.5"},
      {"Real", "r * + 2", "5"},
      {"Real", "(s)", "12"},
      {"Real", "('x')", "0"},
      {"Real", ";", "error: 文法エラーです[]"},
      {"Integer", "1 + 2 * 3", "7"},
      {"Integer", "i div 2", "3"},
      {"Integer", "i mod 0", "error: 0で除算しました"},
      {"Integer", "i div 0", "error: 0で除算しました"},
      {"Integer", "-i", "-7"},
      {"Integer", "not i", "-8"},
      {"Integer", "not not i", "error: 変数または関数は定義されていません[not]"},
      {"Integer", "i and 3 or 8 xor 1", "10"},
      {"Integer", "i shl 2 shr 1", "14"},
      {"Integer", "i shl 64", "0"},
      {"Integer", "(i + 1) * (i - 1)", "48"},
      {"Integer", "r", "2"},
      {"Integer", "-r", "-2"},
      {"Integer", "- 2.7", "-2"},
      {"Integer", "(r)", "2"},
      {"Integer", "r + 1", "3"},
      {"Integer", "s", "12"},
      {"Integer", "s + '3'", "123"},
      {"Integer", "'abc'", "-1"},
      {"Integer", "i = 7", "-1"},
      {"Integer", "i <> 7", "0"},
      {"Integer", "i < 8 = -1", "-1"},
      {"Integer", "nothing", "error: 変数または関数は定義されていません[nothing]"},
      {"Integer", "Length(s) * 2", "4"},
      {"Integer", "Copy(s, 1, 1)", "1"},
      {"Integer", "Frac(r)", "0"},
      {"Integer", "(i", "error: 右括弧がありません"},
      {"Integer", "i +", "error: 文法エラーです[]"},
      {"Integer", "i * (2", "error: 右括弧がありません"},
      {"Integer", "Trunc(r * 10)", "25"},
      {"Integer", "r * 2", "5"},
      {"Integer", "9223372036854775807 + 1", "-9223372036854775808"},
      {"Integer", "i / 2", "7"},
      {"Integer", "(i / 2)", "error: 右括弧がありません"},
      {"Integer", "i div -1", "-7"},
      {"Integer", "(-9223372036854775807 - 1) div -1", "-9223372036854775808"},
      {"Integer", "(s)", "12"},
      {"Integer", "i * r", "error: 変数の型が違います[r]"},
      {"Integer", "i + s", "error: 変数の型が違います[s]"},
      {"Integer", "2 * Length(s)", "4"},
      {"Integer", ";", "error: 文法エラーです[]"},
  };
  for (const Row& row : rows) {
    // Evaluate returns a std::string, so the comparison is by content, not by pointer. A failed
    // row does not stop the loop; the type and expression in the message tell which row it was.
    EXPECT_EQ(Evaluate(row.type, row.expression), row.shows) << row.type << " " << row.expression;
  }
}

}  // namespace
}  // namespace tovi::script
