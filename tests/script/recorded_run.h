#pragma once
// Runs of KPX programs for the tests that compare the interpreter with its caches on and off:
// what a run printed, how it ended, and where the depth limit stops it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/poor_pascal.h"
#include "text/code_page.h"

namespace tovi::script {

// Declares print(S: String) (Index 1) on `pp`; what it prints goes to `seen`.
inline void RecordPrints(TPoorPascal& pp, std::vector<std::string>& seen) {
  pp.DeclarePrototype.push_back("procedure print ( S: String ) ; Index 1;");
  pp.ProcParam = [&seen](const std::string&, std::int32_t, const ArgumentList& args,
                         std::int32_t& err_cd) {
    seen.push_back(args[0].second.text_value);
    err_cd = 0;
  };
}

// Declares twice(N: Integer): Integer (Index 2), seven: Integer (Index 3) and fails(N: Integer):
// Integer (Index 4), which fails with the host's error 5; each call of them goes to `seen`.
inline void RecordIntCalls(TPoorPascal& pp, std::vector<std::string>& seen) {
  pp.DeclarePrototype.push_back("function twice ( N: Integer ) : Integer ; Index 2;");
  pp.DeclarePrototype.push_back("function seven : Integer ; Index 3;");
  pp.DeclarePrototype.push_back("function fails ( N: Integer ) : Integer ; Index 4;");
  pp.IntFuncParam = [&seen](const std::string& name, std::int32_t index, const ArgumentList& args,
                            std::int32_t& err_cd, std::int64_t& result) {
    const std::int64_t n = args.empty() ? 0 : args[0].second.int_value;
    seen.push_back(name + " " + std::to_string(n));
    result = index == 2 ? n * 2 : 7;
    err_cd = index == 4 ? 5 : 0;
  };
}

// Declares the Integer object k (Index 1), which reads 5, 10, 15 and so on; each read goes to
// `seen`.
inline void RecordIntObject(TPoorPascal& pp, std::vector<std::string>& seen) {
  pp.AddIntObj("k", false, 0, 1);
  pp.IntObjParam = [&seen, reads = std::int64_t{0}](const std::string&, std::int32_t,
                                                    std::uint8_t mode, std::int32_t& err_cd,
                                                    std::int64_t& value) mutable {
    if (mode == 0) value = ++reads * 5;
    seen.push_back("read k");
    err_cd = 0;
  };
}

// The message (UTF-8) the run failed with, "" when it ran to its end.
inline std::string RunError(TPoorPascal& pp) {
  try {
    pp.Run();
  } catch (const ScriptError& error) {
    return SjisToUtf8(error.what());
  }
  return "";
}

// Runs `pp`; a failed run adds "error: " and its message to `seen`.
inline void RunRecordingError(TPoorPascal& pp, std::vector<std::string>& seen) {
  const std::string error = RunError(pp);
  if (!error.empty()) seen.push_back("error: " + error);
}

// How a run failed that makes `assignment` (to x: Real or m: Integer) of an expression nested
// `parens` deep around `inner`, twice, inside `blocks` nested blocks; "" when it did not.
inline std::string DeepRun(int blocks, int parens, const std::string& assignment,
                           const std::string& inner, bool caches) {
  TPoorPascal pp;
  pp.set_caches_enabled(caches);
  std::string body = assignment + std::string(parens, '(') + inner + std::string(parens, ')');
  for (int n = 0; n < blocks; ++n) body = "begin " + body + " end";
  pp.Source = {"var x, r: Real; n, m, i: Integer;", "begin for n := 1 to 2 do " + body + " end."};
  return RunError(pp);
}

// Inside 140 blocks, nested from 90 to 130 parentheses deep: the limit falls inside, and each
// run fails or not as it does when read from the text.
inline void ExpectDepthLimitHolds(const std::string& assignment, const std::string& inner) {
  bool passed = false;
  bool failed = false;
  for (int parens = 90; parens <= 130; ++parens) {
    const std::string compiled = DeepRun(140, parens, assignment, inner, true);
    EXPECT_EQ(compiled, DeepRun(140, parens, assignment, inner, false)) << parens << inner;
    (compiled.empty() ? passed : failed) = true;
  }
  EXPECT_TRUE(passed && failed) << "the limit lies outside the cases of " << inner;
}

}  // namespace tovi::script
