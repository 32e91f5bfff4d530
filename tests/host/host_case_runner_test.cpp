// Runs every script of cases/ on the host library. Comment lines beside the script give its
// inputs and what it must leave behind:
//   // workshop                  a workshop run (debug inputs, error messages, traces)
//   // document: TEXT            a line of the initial Document (in order)
//   // menu: TEXT                the menu call (command word, option)
//   // expect: TEXT              a line of the debug output pane (in order)
//   // expect document: TEXT     a line of the final Document (in order; checked when given)
//   // expect empty document     the final Document has no lines
//   // expect monitor: TEXT      a monitor line (in order)
//   // expect error: MESSAGE     the error that ends the run; "(no message)" for an empty one
// Each script runs twice: with the interpreter's caches on and off, which must not differ.

#include <gtest/gtest.h>

#include <filesystem>

#include "host_case.h"

namespace tovi {
namespace {

namespace fs = std::filesystem;

using testing::HostCase;

bool Directive(const std::string& line, const std::string& mark, std::string& value) {
  const auto at = line.find(mark);
  if (at == std::string::npos) return false;
  value = line.substr(at + mark.size());
  if (!value.empty() && value[0] == ' ') value.erase(0, 1);
  return true;
}

HostCase ReadCase(const std::vector<std::string>& lines) {
  HostCase c;
  std::string value;
  for (const std::string& line : lines) {
    if (line.find("// workshop") != std::string::npos) {
      c.workshop = true;
    } else if (Directive(line, "// expect document:", value)) {
      c.final_document.push_back(value);
      c.check_document = true;
    } else if (line.find("// expect empty document") != std::string::npos) {
      c.check_document = true;
    } else if (Directive(line, "// expect monitor:", value)) {
      c.monitor.push_back(value);
    } else if (Directive(line, "// expect error:", value)) {
      c.error = value == "(no message)" ? "" : value;
    } else if (Directive(line, "// expect:", value)) {
      c.debug.push_back(value);
    } else if (Directive(line, "// document:", value)) {
      c.document.push_back(value);
    } else if (Directive(line, "// menu:", value)) {
      c.menu = value;
    }
  }
  return c;
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(TOVI_HOST_CASES)) {
    if (entry.path().extension() == ".kpx") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class HostScript : public ::testing::TestWithParam<std::string> {};

TEST_P(HostScript, LeavesWhatItExpects) {
  const auto lines =
      SplitLines(testing::ReadFile(fs::path(TOVI_HOST_CASES) / (GetParam() + ".kpx")));
  testing::CheckRuns(lines, ReadCase(lines));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostScript, ::testing::ValuesIn(CaseNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tovi
