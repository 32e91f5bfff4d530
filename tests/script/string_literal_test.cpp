// String literals in every form the tokenizer knows: quoted with doubled quotes, empty,
// and character codes in decimal and hexadecimal, in range, past it and malformed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/poor_pascal.h"
#include "text/code_page.h"

namespace tovi::script {
namespace {

std::string Printed(const std::string& expression) {
  TPoorPascal pp;
  pp.DeclarePrototype = {"procedure print ( S: String ) ; Index 1;"};
  std::string seen;
  pp.ProcParam = [&](const std::string&, std::int32_t, const ArgumentList& args,
                     std::int32_t& err_cd) {
    seen += "[" + args[0].second.text_value + "]";
    err_cd = 0;
  };
  pp.Source = {"var n: Integer;", "begin for n := 1 to 2 do print(" + expression + ") end."};
  try {
    pp.Run();
  } catch (const ScriptError& error) {
    seen += "error: " + SjisToUtf8(error.what());
  }
  return seen;
}

TEST(StringLiteral, EachFormReadsAsItIsWritten) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"'abc'", "[abc][abc]"},
      {"'it''s'", "[it's][it's]"},
      {"''''", "['][']"},
      {"''", "[][]"},
      {"'a' + 'b' 'c'", "[abc][abc]"},
      {"#65", "[A][A]"},
      {"#$41 + #66", "[AB][AB]"},
      {"#999", "[][]"},
      {"'x' + #$7e", "[x~][x~]"},
  };
  for (const auto& [expression, expected] : cases) {
    EXPECT_EQ(Printed(expression), expected) << expression;
  }
}

TEST(StringLiteral, AMalformedCodeFailsWhereItIsRead) {
  EXPECT_EQ(Printed("#$"), "error: 文字コードが不正です[#$]");
  EXPECT_EQ(Printed("'a' + #$"), "error: 文字コードが不正です[#$]");
}

}  // namespace
}  // namespace tovi::script
