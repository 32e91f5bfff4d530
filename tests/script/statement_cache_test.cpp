// Statements run from the shapes read once per place in the text (assignments, IF, the loops,
// CASE) must do what reading them afresh does: the same output, the same errors, the host's
// objects read and written as often and in the same order, the statement limit reached at the same
// point, and a statement whose first name changes meaning during the run read again. Each script
// runs in a loop, so the kept shapes are used, with the caches on and off.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/poor_pascal.h"
#include "text/code_page.h"

namespace tovi::script {
namespace {

// One script for both cache settings. The name is also the test name and the key for CaseNamed. A
// statement_limit of 0, the default, lets the run go to its end.
struct StatementCase {
  const char* name = "";
  std::vector<std::string> source;
  std::uint64_t statement_limit = 0;
};

// What a run showed: the printed values, the host's object traffic and calls, the error.
std::vector<std::string> RunStatements(const StatementCase& c, bool caches) {
  // A new interpreter, with its own tables, counters and record, is set up for each call, so two
  // runs of one case can differ only through the cache setting.
  TPoorPascal pp;
  pp.set_caches_enabled(caches);
  pp.set_statement_limit(c.statement_limit);
  // print shows values; hook lets a script choose, by its argument K, the moment at which the host
  // changes the names it has declared.
  pp.DeclarePrototype = {"procedure print ( S: String ) ; Index 1;",
                         "procedure hook ( K: Integer ) ; Index 2;"};
  std::vector<std::string> seen;
  pp.ProcParam = [&](const std::string& name, std::int32_t index, const ArgumentList& args,
                     std::int32_t& err_cd) {
    // Set before the branches, so the early returns below report success too.
    err_cd = 0;
    if (index == 1) {
      seen.push_back(SjisToUtf8(args[0].second.text_value));
      return;
    }
    // Recorded before the tables change, so the record shows the call ahead of its effects. This
    // also logs calls of later, once hook has declared it as a procedure.
    seen.push_back("call " + name);
    // The procedure later (index 3) has no parameters, so args[0] must not be read for it.
    if (index != 2) return;
    // The host changes its tables in the middle of the run.
    if (args[0].second.int_value == 2) pp.DeclareRoutine("procedure later ; Index 3;");
    // From here on a statement starting with IF can be read as an assignment to this variable.
    // KeywordBecomesVariable gets here on its second pass, where hook(i + 1) passes 3.
    if (args[0].second.int_value == 3) pp.AddIntVar("if", false, 7);
    // The same for CASE: CaseKeywordBecomesVariable passes i + 3, which is 5 on the second pass.
    if (args[0].second.int_value == 5) pp.AddIntVar("case", false, 8);
  };
  // Each read of k returns the next number: 1, 2, 3 and so on. One read too many or too few
  // therefore shifts all later values; in IfOnObject it would swap the printed odd and even.
  std::int64_t reads = 0;
  pp.AddIntObj("k", false, 0, 1);
  pp.AddStrObj("t", "", false, 2);
  // Declared read-only with the value 4, for the cases that try to assign to it or use it as a
  // loop variable.
  pp.AddIntVar("fixed", true, 4);
  pp.IntObjParam = [&](const std::string&, std::int32_t, std::uint8_t mode, std::int32_t& err_cd,
                       std::int64_t& value) {
    // Mode 0 is a read and fills value in; otherwise value is what the script wrote. Both are
    // recorded with the number, so the order of reads and writes is compared as well.
    if (mode == 0) value = ++reads;
    seen.push_back((mode == 0 ? "read k " : "write k ") + std::to_string(value));
    err_cd = 0;
  };
  pp.StrObjParam = [&](const std::string&, std::int32_t, std::uint8_t mode, std::int32_t& err_cd,
                       std::string& value) {
    // A read adds a plus sign to the value handed in, so reads of t leave a mark in the text the
    // script works with.
    if (mode == 0) value += "+";
    seen.push_back((mode == 0 ? "read t " : "write t ") + value);
    err_cd = 0;
  };
  pp.Source = c.source;
  try {
    pp.Run();
  } catch (const ScriptError& error) {
    // Added to the same list as the output, so an error must come after the same prints, reads and
    // writes in both runs.
    seen.push_back(std::string("error: ") + SjisToUtf8(error.what()));
  }
  // A run halted by the statement limit raises no error, so this last entry is what shows it.
  seen.push_back(pp.stopped() ? "stopped" : "ended");
  return seen;
}

// Puts the body in a loop of four passes: the first reads a statement at its place in the text,
// and the later ones can use what was kept. The body is pasted in unchanged, so one left
// incomplete, such as an IF with nothing after THEN, runs on into the end that closes the loop.
// Extra declarations go after the shared variables.
std::vector<std::string> Looped(const std::string& body, const std::string& declarations = "") {
  return {"var i, n, later: Integer; r: Real; s: String;" + declarations,
          "begin",
          "  for i := 1 to 4 do begin",
          body,
          "  end;",
          "end."};
}

// Declared ahead because CaseNamed searches the table, which is defined below it.
const std::vector<StatementCase>& Cases();

// Finds a case by its text name for the tests that state the expected record. The returned
// reference stays valid because the table is a static that is not changed after it is built.
const StatementCase& CaseNamed(std::string_view name) {
  for (const StatementCase& c : Cases()) {
    if (c.name == name) return c;
  }
  // An unknown name marks the test as failed, and the first case is returned only because a
  // reference must refer to something.
  ADD_FAILURE() << name;
  return Cases().front();
}

const std::vector<StatementCase>& Cases() {
  // Built on the first call, so the table is ready whenever the suite below asks for it, even
  // during static initialization. Many failing cases divide by 3 - i: the first two passes divide
  // by 2 and 1, and the third divides by zero, so the error arises in a statement that has already
  // run twice. The number after a script, where there is one, is its statement limit.
  static const std::vector<StatementCase> cases = {
      {"IfThen", Looped("if i mod 2 = 0 then print('even ' + IntToStr(i));")},
      {"IfThenElse", Looped("if i < 3 then print('small') else print('large');")},
      {"IfBlocks", Looped("if i = 2 then begin print('a'); print('b') end else begin "
                          "print('c') end;")},
      {"DanglingElse", Looped("if i > 1 then if i > 2 then print('x') else print('y');")},
      {"ElseIfChain", Looped("if i = 1 then print('one') else if i = 2 then print('two') else "
                             "print('more');")},
      {"IfWithRealAndStringConditions",
       Looped("r := i / 2; s := IntToStr(i); if r then print('r'); if s = '3' then print('s');")},
      {"IfOnObject", Looped("if k mod 2 = 0 then print('k even') else print('k odd');")},
      {"IfBreaks", Looped("if i = 3 then break; print(IntToStr(i));")},
      {"IfContinues", Looped("if i = 2 then continue; print(IntToStr(i));")},
      {"IfExits", Looped("if i = 3 then exit; print(IntToStr(i));")},
      {"IfWithoutThen", Looped("if i = 3 print('never');")},
      {"IfWithNothingAfterThen", Looped("if i = 3 then")},
      {"IfConditionFails", Looped("if 10 div (3 - i) > 0 then print('ok');")},
      {"IfCallsInCondition", Looped("if Length(IntToStr(i * 500)) = 4 then print('four');")},
      {"IntegerAssignments", Looped("n := n + i * 3; print(IntToStr(n));")},
      {"RealAssignments", Looped("r := r + i / 4; print(FloatToStr(r));")},
      {"StringAssignments", Looped("s := s + IntToStr(i); print(s);")},
      {"ObjectAssignments", Looped("k := k + i; t := t + 'x'; print(IntToStr(k) + t);")},
      {"AssignmentWithoutAssign", Looped("n = 3;")},
      {"AssignmentToReadOnly", Looped("if i = 3 then fixed := 5; print(IntToStr(fixed));")},
      {"AssignmentFails", Looped("n := 12 div (3 - i); print(IntToStr(n));")},
      {"AssignmentOfWrongType", Looped("n := s; s := 'x'; print(IntToStr(n));")},
      {"IfAsAName",
       {"var if, i: Integer;", "begin", "  for i := 1 to 3 do begin if := if + i;",
        "    if if > 2 then print(IntToStr(if)) end;", "end."}},
      {"NameBecomesProcedure", Looped("hook(i); later := i; print(IntToStr(later));")},
      {"KeywordBecomesVariable", Looped("hook(i + 1); if i > 0 then print('if');")},
      {"CallArguments",
       Looped("print(Copy('a,b)c' + IntToStr(i), 2, (i + 1) * 2) + IntToStr(Pos(')', 'x)')));")},
      {"CallArgumentsReadObjects", Looped("print(Copy(t, 1, k) + IntToStr(k));")},
      {"CallArgumentFails", Looped("print(IntToStr(10 div (3 - i)));")},
      {"CallWithoutParenthesis", Looped("print 'x';")},
      {"CallWithoutClosingParenthesis", Looped("print('x' + IntToStr(i);")},
      {"CallWithExtraArgument", Looped("print('a', 'b');")},
      {"CallWithMissingArgument", Looped("n := Pos('a'); print(IntToStr(n));")},
      {"CallWithEmptyArgument", Looped("print(IntToStr(Length(Copy('abc', , 2))));")},
      {"WhileLoops", Looped("n := 0; while n < i do begin n := n + 1; print(IntToStr(n)) end;")},
      {"WhileOnObjectBreaks", Looped("while k < 20 do begin if k mod 3 = 0 then break; "
                                     "print(IntToStr(k)) end;")},
      {"WhileContinues", Looped("n := 0; while n < 3 do begin n := n + 1; if n = 2 then "
                                "continue; print(IntToStr(n)) end;")},
      {"WhileWithoutDo", Looped("print('before'); while i < 3 print('x');")},
      {"WhileConditionFails", Looped("while 6 div (3 - i) > 9 do print('x'); print('after');")},
      {"RepeatLoops", Looped("n := 0; repeat n := n + 2; print(IntToStr(n)) until n >= i;")},
      {"RepeatExits", Looped("repeat if i = 3 then exit; print('r') until True;")},
      {"RepeatWithoutUntil", Looped("repeat print('r');")},
      {"NestedFor", Looped("for n := i downto 1 do print(IntToStr(i * 10 + n));")},
      {"ForOverObjectBounds", Looped("for n := k to k + 1 do print(IntToStr(n));")},
      {"ForBreaksAndContinues",
       Looped("for n := 1 to 5 do begin if n = 2 then continue; if n = 4 then break; "
              "print(IntToStr(n)) end;")},
      {"ForWithoutDo", Looped("for n := 1 to 2 print('x'); print(IntToStr(n));")},
      {"ForWithoutTo", Looped("for n := 1 do print('x');")},
      {"ForWithoutAssign", Looped("print('before'); for n = 1 to 2 do print('x');")},
      {"ForOverReadOnly", Looped("for fixed := 1 to 2 do print('x');")},
      {"ForEndFails", Looped("for n := 1 to 6 div (3 - i) do print(IntToStr(n));")},
      {"CaseArms", Looped("case i of 1: print('one'); 2, 3: print('two or three'); "
                          "4..9: print('four to nine'); end;")},
      {"CaseRunsEveryMatchingArm",
       Looped("case i mod 2 of 0: print('even'); 0..1: print('any'); else print('never') end;")},
      {"CaseElse", Looped("case i of 2: print('two'); else print('not two'); print('else') end;")},
      {"CaseBeginArms",
       Looped("case i of 1: begin print('a'); print('b') end 3: print('c'); end;")},
      {"CaseLabelsReadObjects", Looped("case k of k - 1, k: print('k'); end;")},
      {"CaseLabelsInText", Looped("case i of '1..2': print('text range'); end;")},
      {"CaseBreaksLoop", Looped("case i of 3: break; end; print(IntToStr(i));")},
      {"CaseLabelFails", Looped("case i of 1: print('one'); 6 div (3 - i): print('x'); end;")},
      {"CaseWithoutOf", Looped("case i print('x'); end;")},
      {"CaseWithoutColonAfterARun", Looped("case i of 1..4: print('ran'); 5 print('x'); end;")},
      {"CaseWithoutEnd", Looped("case i of 1..4: print('ran'); else print('e');")},
      {"CaseLastArmWithoutSemicolon", Looped("case i of 1..4: print('ran') end;")},
      {"CaseLiteralAndVariableLabels",
       Looped("n := 5 - i; case i of n: print('var'); 2: print('two'); 1..2: print('range'); "
              "99999999999999999999: print('huge'); end;")},
      {"CaseKeywordBecomesVariable", Looped("hook(i + 3); case i of 1..4: print('case'); end;")},
      {"NestedCase", Looped("case i mod 2 of 0: case i of 2: print('two'); 4: print('four'); "
                            "end; 1: print('odd'); end;")},
      {"StatementLimit", Looped("n := n + 1; if n > 2 then print(IntToStr(n));"), 9},
      {"StatementLimitInLoops",
       Looped("n := 0; while n < 3 do begin n := n + 1; case n of 2: print('two'); end end;"), 20},
      {"StatementLimitInBranch", Looped("if i > 0 then begin n := n + 1; print('in') end;"), 7},
  };
  return cases;
}

class StatementCache : public ::testing::TestWithParam<StatementCase> {};

TEST_P(StatementCache, RunsAsReadingTheTextRuns) {
  // The run that reads the text each time is the reference. The whole records are compared, so a
  // difference in order or length fails as well.
  const std::vector<std::string> uncached = RunStatements(GetParam(), false);
  EXPECT_EQ(RunStatements(GetParam(), true), uncached);
}

INSTANTIATE_TEST_SUITE_P(Shapes, StatementCache, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The differential cases above compare two runs; these say what the runs must show, so that
// a fault shared by both paths fails too.
TEST(StatementCache, ChangedNamesAreReadAgain) {
  // The same expected list serves both settings, so reading the text afresh is held to it too.
  for (bool caches : {true, false}) {
    const std::vector<std::string> seen = RunStatements(CaseNamed("NameBecomesProcedure"), caches);
    // On pass 1 later is still a variable and is set to 1, which is printed. On pass 2 hook(2)
    // declares a procedure of that name, so the statement that was an assignment becomes a call.
    // The variable is no longer written, and passes 2 to 4 go on printing 1 instead of 2, 3 and 4.
    const std::vector<std::string> expected = {
        "call HOOK",  "1", "call HOOK", "call LATER", "1", "call HOOK",
        "call LATER", "1", "call HOOK", "call LATER", "1", "ended"};
    EXPECT_EQ(seen, expected) << caches;
  }
}

TEST(StatementCache, AKeywordDeclaredAsVariableIsAssignedTo) {
  for (bool caches : {true, false}) {
    const std::vector<std::string> seen =
        RunStatements(CaseNamed("KeywordBecomesVariable"), caches);
    // ASSERT leaves the test here when the length is wrong, as the lines below index the list. The
    // five entries are the call and print of pass 1, the call and error of pass 2, and the closing
    // entry.
    ASSERT_EQ(seen.size(), 5U) << caches;
    EXPECT_EQ(seen[0], "call HOOK");
    EXPECT_EQ(seen[1], "if");
    EXPECT_EQ(seen[2], "call HOOK");
    // On pass 2 IF names a variable, so the statement is taken as an assignment and fails, since
    // no := follows the name. Only the presence of an error is checked, not its wording.
    EXPECT_NE(seen[3].find("error: "), std::string::npos) << seen[3];
  }
}

}  // namespace
}  // namespace tovi::script
