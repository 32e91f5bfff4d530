/*
 * Checks how script text is cut into tokens and how source lines are joined into one normalized
 * program. The tokenizer holds a current token, ready as soon as it is built; callers look at its
 * kind, text and offset and then move on with NextToken or Accept. NormalizeSource is tested on
 * its own, and its output is also fed back to the tokenizer to show what an unclosed literal does
 * to the lines after it.
 */
#include "script/ppa_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovi::script {
namespace {

struct TokenCase {
  std::string text;
  std::vector<std::pair<TokenKind, std::string>> tokens;
};

// The kind is tested before the first NextToken because the constructor has already read a token;
// the end token is not collected.
std::vector<std::pair<TokenKind, std::string>> TokensOf(const std::string& text) {
  std::vector<std::pair<TokenKind, std::string>> tokens;
  TPPAParser p(text);
  for (; p.Kind() != tkEnd; p.NextToken()) tokens.emplace_back(p.Kind(), p.TokenText());
  return tokens;
}

TEST(TPPAParser, ReadsTokensAsWritten) {
  // Tokens keep their spelling, quotes and doubled quotes included. A digit followed by a dot
  // turns Real even when the dot is not part of it: 1..5 gives Real 1, then the range operator,
  // then Integer 5. A zero byte ends the text, hence the explicit length 3 in that row.
  const std::vector<TokenCase> cases = {
      {"a:=b+1", {{tkIdent, "a"}, {tkOperator, ":="}, {tkIdent, "b"}, {tkSymbol, "+"},
                  {tkInteger, "1"}}},
      {"a  :=  b  +  1", {{tkIdent, "a"}, {tkOperator, ":="}, {tkIdent, "b"}, {tkSymbol, "+"},
                          {tkInteger, "1"}}},
      {"'It''s'", {{tkString, "'It''s'"}}},
      {"'abc", {{tkString, "'abc"}}},
      {"'a'#13#10'b'", {{tkString, "'a'"}, {tkString, "#13"}, {tkString, "#10"},
                        {tkString, "'b'"}}},
      {"# #$ #$1F", {{tkString, "#"}, {tkString, "#$"}, {tkString, "#$1F"}}},
      {"$1F $ $1G", {{tkInteger, "$1F"}, {tkInteger, "$"}, {tkInteger, "$1"}, {tkIdent, "G"}}},
      {"12 1.5 1.5e3 1e-2 1.E5 2E", {{tkInteger, "12"}, {tkReal, "1.5"}, {tkReal, "1.5e3"},
                                     {tkReal, "1e-2"}, {tkReal, "1.E5"}, {tkReal, "2E"}}},
      {"3.", {{tkReal, "3"}, {tkSymbol, "."}}},
      {"1..5", {{tkReal, "1"}, {tkOperator, ".."}, {tkInteger, "5"}}},
      {"0x1F", {{tkInteger, "0"}, {tkIdent, "x1F"}}},
      {"<= <> >= < =", {{tkOperator, "<="}, {tkOperator, "<>"}, {tkOperator, ">="},
                        {tkSymbol, "<"}, {tkSymbol, "="}}},
      {"x // note\ny", {{tkIdent, "x"}, {tkComment, "// note"}, {tkIdent, "y"}}},
      {"\x82\xa0", {{tkSymbol, "\x82"}, {tkSymbol, "\xa0"}}},
      {"'\x82\xa0' _a1", {{tkString, "'\x82\xa0'"}, {tkIdent, "_a1"}}},
      {std::string("a\0b", 3), {{tkIdent, "a"}}},
      {"{x}", {{tkSymbol, "{"}, {tkIdent, "x"}, {tkSymbol, "}"}}},
  };
  for (const TokenCase& c : cases) EXPECT_EQ(TokensOf(c.text), c.tokens) << c.text;
}

TEST(TPPAParser, AcceptsKeywordsWithoutCaseAndReportsOffsets) {
  TPPAParser p("  begin End");
  EXPECT_EQ(p.TokenOffset(), 2);
  EXPECT_EQ(p.TokenUpper(), "BEGIN");
  // A failed Accept consumes nothing, so BEGIN is still there for the next line.
  EXPECT_FALSE(p.Accept("END"));
  EXPECT_TRUE(p.Accept("BEGIN"));
  EXPECT_EQ(p.TokenText(), "End");
  EXPECT_EQ(p.TokenOffset(), 8);
  EXPECT_TRUE(p.Accept("END"));
  EXPECT_EQ(p.Kind(), tkEnd);
  EXPECT_EQ(p.TokenText(), "");
  // Moving on at the end stays at the end.
  EXPECT_EQ(p.NextToken(), tkEnd);
}

TEST(NormalizeSource, DropsCommentsAndBlankLinesAndSpacesTokensApart) {
  EXPECT_EQ(NormalizeSource({"a:=b+1; // note", "", "   // only a comment", "  s := 'x  y';"}),
            "a := b + 1 ;\r\ns := 'x  y' ;\r\n");
  EXPECT_EQ(NormalizeSource({}), "");
  EXPECT_EQ(NormalizeSource({"// note"}), "");
}

TEST(NormalizeSource, UnterminatedLiteralSwallowsTheFollowingLines) {
  const std::string program = NormalizeSource({"s := 'abc;", "x := 1;", "t := 'd';"});
  TPPAParser p(program);
  p.NextToken();
  p.NextToken();
  // The literal opened before abc closes at the quote that was meant to open 'd', so it takes in
  // both line breaks and the whole second line.
  EXPECT_EQ(p.TokenText(), "'abc;\r\nx := 1 ;\r\nt := '");
}

}  // namespace
}  // namespace tovi::script
