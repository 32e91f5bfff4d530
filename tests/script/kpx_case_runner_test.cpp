// Runs every script of cases/ and compares what it prints with the "// expect: TEXT" lines
// written beside it, in order; "// expect error: MESSAGE" is the error that must end the run.
// Each script runs twice: with the interpreter's caches on and off, which must not differ.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "script/poor_pascal.h"
#include "support/temp_dir.h"
#include "text/code_page.h"
#include "text/sjis.h"

namespace tovi::script {
namespace {

namespace fs = std::filesystem;

// What one case file asks for. The two error fields go together: a message alone does not count,
// since the test decides by has_error whether the run may fail.
struct Expectations {
  std::vector<std::string> output;
  std::string error;  // empty: the run must end normally
  bool has_error = false;
};

// Each line gives at most one expectation, and the error mark is looked for first. The text runs
// from the mark to the end of the line, so trailing spaces count. With several error lines the
// last one wins.
Expectations ReadExpectations(const std::vector<std::string>& lines) {
  Expectations e;
  const std::string output_mark = "// expect: ";
  const std::string error_mark = "// expect error: ";
  for (const std::string& line : lines) {
    if (auto at = line.find(error_mark); at != std::string::npos) {
      e.has_error = true;
      e.error = line.substr(at + error_mark.size());
    } else if (auto at2 = line.find(output_mark); at2 != std::string::npos) {
      e.output.push_back(line.substr(at2 + output_mark.size()));
    } else if (line.ends_with("// expect:")) {
      // A mark with nothing after it lacks the space that output_mark ends with, so it is matched
      // here and stands for one printed empty string.
      e.output.emplace_back();
    }
  }
  return e;
}

struct Outcome {
  std::vector<std::string> output;
  bool failed = false;
  std::string error;
};

// Runs the script on a new interpreter, so nothing carries over from the run with the other cache
// setting. Printed text and the error message are converted to UTF-8, the encoding the
// expectations are read in.
Outcome RunCase(const std::vector<std::string>& source, bool caches) {
  TPoorPascal pp;
  pp.set_caches_enabled(caches);
  pp.Define = {"Tovi", "version 1"};
  pp.DeclarePrototype = {"procedure print ( S: String ) ; Index 1;"};
  Outcome outcome;
  pp.ProcParam = [&](const std::string&, std::int32_t index, const ArgumentList& args,
                     std::int32_t& err_cd) {
    if (index == 1) {
      outcome.output.push_back(SjisToUtf8(args[0].second.text_value));
      err_cd = 0;
    }
  };
  pp.Source = source;
  try {
    pp.Run();
  } catch (const ScriptError& error) {
    outcome.failed = true;
    outcome.error = SjisToUtf8(error.what());
  }
  // Checked after both endings: a run left by an exception must also clear the running state.
  EXPECT_FALSE(pp.IsRunning());
  return outcome;
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(TOVI_KPX_CASES)) {
    if (entry.path().extension() == ".kpx") names.push_back(entry.path().stem().string());
  }
  // directory_iterator gives no fixed order; sorting keeps the order of the tests the same
  // everywhere.
  std::sort(names.begin(), names.end());
  return names;
}

class KpxCase : public ::testing::TestWithParam<std::string> {};

TEST_P(KpxCase, PrintsWhatItExpects) {
  const std::string utf8 =
      tovi::testing::ReadFile(fs::path(TOVI_KPX_CASES) / (GetParam() + ".kpx"));
  const std::vector<std::string> utf8_lines = SplitLines(utf8);
  const Expectations expected = ReadExpectations(utf8_lines);
  std::vector<std::string> source;
  for (const std::string& line : utf8_lines) source.push_back(Utf8ToSjis(line));
  for (bool caches : {true, false}) {
    SCOPED_TRACE(caches ? "caches on" : "caches off");
    const Outcome outcome = RunCase(source, caches);
    // Compared for failed runs too, so what a script prints before its error must also match.
    EXPECT_EQ(outcome.output, expected.output);
    EXPECT_EQ(outcome.failed, expected.has_error) << outcome.error;
    if (expected.has_error) {
      EXPECT_EQ(outcome.error, expected.error);
    }
  }
}

// The file stem becomes the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, KpxCase, ::testing::ValuesIn(CaseNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tovi::script
