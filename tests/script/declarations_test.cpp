/*
 * Checks how the interpreter takes in names: routine prototypes, the host's variables and objects,
 * and a script's own variables. Declarations are judged by looking up the entry they made,
 * refusals by the text of the error they raise. The later tests run scripts on one interpreter to
 * show which names outlive a run and which the next run drops.
 */
#include <gtest/gtest.h>

#include "script/poor_pascal.h"
#include "text/code_page.h"

namespace tovi::script {
namespace {

// The message is turned from Shift_JIS into UTF-8 so that it compares equal to the literals here.
// An action that throws nothing gives a text no case expects, so a missing refusal fails the
// comparison.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ScriptError& error) {
    return SjisToUtf8(error.what());
  }
  return "(no error)";
}

TEST(DeclareRoutine, ReadsPrototypes) {
  TPoorPascal pp;
  pp.DeclareRoutine("procedure cls ; index 2;");
  const RoutineEntry* cls = pp.FindProcedure("Cls");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->index, 2);
  EXPECT_TRUE(cls->parameters.empty());

  // One type may serve several names, a dollar sign starts a hexadecimal index ($3005 is 3 * 4096
  // + 5 = 12293), and parameter names are kept in upper case.
  pp.DeclareRoutine("function F(a,b:Integer;s:String):Real;Index $3005;");
  const RoutineEntry* f = pp.FindFunction("f");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->index, 12293);
  EXPECT_EQ(f->return_type, ValueType::kReal);
  ASSERT_EQ(f->parameters.size(), 3u);
  EXPECT_EQ(f->parameters[0].first, "A");
  EXPECT_EQ(f->parameters[1].first, "B");
  EXPECT_EQ(f->parameters[2].first, "S");
  EXPECT_EQ(f->parameters[2].second.type, ValueType::kString);

  const RoutineEntry* copy = pp.FindFunction("COPY");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->index, 4097);
  EXPECT_NE(copy->built_in, nullptr);

  // A prototype without a readable index is still accepted, and its index is 0.
  pp.DeclareRoutine("procedure P ( i : integer ) : index 17;");
  EXPECT_EQ(pp.FindProcedure("P")->index, 0);
  pp.DeclareRoutine("procedure Q; index x;");
  EXPECT_EQ(pp.FindProcedure("Q")->index, 0);
  pp.DeclareRoutine("procedure R;");
  EXPECT_EQ(pp.FindProcedure("R")->index, 0);
}

TEST(DeclareRoutine, RefusesMalformedAndDuplicatePrototypes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"procedure X", "定義エラーです"},
      {"procedure 1x;", "定義エラーです"},
      {"function F;", "定義エラーです"},
      {"proc X;", "定義エラーです"},
      {"procedure X(a: Integer;", "定義エラーです"},
      {"function Copy(S: String): String;", "手続き/関数の重複宣言[COPY]"},
      {"procedure P(a, b: Integer; c, a: String);", "仮引数名の重複定義[A]"},
      {"procedure P(var S: String);", "文法エラーです[S]"},
      {"procedure P(S String);", "文法エラーです[STRING]"},
      {"procedure P(S: Boolean);", "文法エラーです[BOOLEAN]"},
  };
  for (const auto& [declaration, message] : cases) {
    // Each case needs a fresh interpreter, because several declare P and an entry left by one
    // could change the error of the next.
    TPoorPascal pp;
    // Named for the lambda: clang before 16 cannot capture a structured binding.
    const std::string& text = declaration;
    EXPECT_EQ(ErrorOf([&] { pp.DeclareRoutine(text); }), message) << declaration;
  }
}

TEST(HostDeclarations, RefuseANameTwiceAndSurviveRuns) {
  TPoorPascal pp;
  pp.AddStrObj("Document", "", false, 4);
  // Names clash whatever their case, and the message quotes the refused spelling, not the one
  // declared first.
  EXPECT_EQ(ErrorOf([&] { pp.AddIntVar("DOCUMENT", true, 1); }), "変数/定数名の重複定義[DOCUMENT]");
  EXPECT_EQ(ErrorOf([&] { pp.AddIntVar("nil", true, 1); }), "変数/定数名の重複定義[nil]");
  pp.Source = {"var Document: String; begin end."};
  EXPECT_EQ(ErrorOf([&] { pp.Run(); }), "変数/定数名の重複定義[Document]");
  // The run that failed on the clash has not taken the host's object away.
  EXPECT_NE(pp.FindVar("document"), nullptr);
}

TEST(Run, RemovesTheVariablesAndPrototypesOfTheRunBefore) {
  TPoorPascal pp;
  pp.DeclarePrototype = {"procedure Hello;"};
  pp.Source = {"var x: Integer; begin x := 1 end."};
  pp.Run();
  // A run's variables stay readable after it ends; they go when the next run starts, which is why
  // x is unknown to the second script.
  ASSERT_NE(pp.FindVar("X"), nullptr);
  pp.DeclarePrototype.clear();
  pp.Source = {"x := 2;"};
  EXPECT_EQ(ErrorOf([&] { pp.Run(); }), "文法エラーです[x]");
  EXPECT_EQ(pp.FindProcedure("Hello"), nullptr);
}

TEST(Run, ReportsABadPrototypeBeforeTheScriptIsRead) {
  TPoorPascal pp;
  // The blank entry is passed over. The source refers to an undeclared name, so the message also
  // shows which of the two is read first.
  pp.DeclarePrototype = {"  ", "procedure broken"};
  pp.Source = {"x"};
  EXPECT_EQ(ErrorOf([&] { pp.Run(); }), "定義エラーです");
}

// The names every script sees besides the routines: the host's and True, False and Nil, as
// declared, and never a script's own variables, which a run makes and the next one removes.
TEST(HostNames, AreTheHostsDeclarationsAndTheConstantsOnly) {
  TPoorPascal pp;
  pp.AddIntVar("dwMon", true, 1);
  pp.AddStrObj("MailAddress", "", false, 1);
  pp.AddIntObj("DocumentCount", false, 0, 1);
  pp.Source = {"var mine: Integer; begin mine := 1; end."};
  pp.Run();
  ASSERT_NE(pp.FindVar("mine"), nullptr);
  // The order is by character code, capitals before small letters, so dwMon comes last.
  const std::vector<std::string> expected = {"DocumentCount", "False", "MailAddress", "Nil",
                                             "True", "dwMon"};
  EXPECT_EQ(pp.HostNames(), expected);
}

}  // namespace
}  // namespace tovi::script
