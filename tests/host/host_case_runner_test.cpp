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

#include "host_fixture.h"

namespace tovi {
namespace {

namespace fs = std::filesystem;

struct HostCase {
  bool workshop = false;
  std::vector<std::string> document;
  std::string menu;
  std::vector<std::string> debug;
  std::vector<std::string> final_document;
  bool check_document = false;
  std::vector<std::string> monitor;
  std::string error = "(no error)";
};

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

// One run of the case on a fresh program folder.
void CheckRun(const std::vector<std::string>& lines, const HostCase& expected, bool caches) {
  testing::HostFixture f;
  f.pp.set_caches_enabled(caches);
  f.SetDocument(expected.document);
  f.context.workshop_run = expected.workshop;
  if (expected.workshop) {
    f.context.workshop.menu = Utf8ToSjis(expected.menu);
  } else {
    const MenuCall call = SplitMenuCall(Utf8ToSjis(expected.menu));
    f.tovi->current().switches.menu_command = expected.menu.empty() ? "" : call.command;
    f.tovi->current().switches.menu_option = call.option;
  }
  EXPECT_EQ(f.Run(lines), expected.error);
  EXPECT_EQ(f.DebugUtf8(), expected.debug);
  if (expected.check_document) {
    EXPECT_EQ(f.DocumentUtf8(), expected.final_document);
  }
  std::vector<std::string> monitor;
  for (const auto& line : f.tovi->monitor().lines()) monitor.push_back(SjisToUtf8(line.text));
  // The Tovi object's own lines (window creation) are not the script's.
  if (!expected.monitor.empty()) {
    const auto shown = std::min(monitor.size(), expected.monitor.size());
    EXPECT_EQ(std::vector<std::string>(monitor.end() - shown, monitor.end()), expected.monitor);
  }
}

TEST_P(HostScript, LeavesWhatItExpects) {
  const auto lines =
      SplitLines(testing::ReadFile(fs::path(TOVI_HOST_CASES) / (GetParam() + ".kpx")));
  const HostCase expected = ReadCase(lines);
  for (bool caches : {true, false}) {
    SCOPED_TRACE(caches ? "caches on" : "caches off");
    CheckRun(lines, expected, caches);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostScript, ::testing::ValuesIn(CaseNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tovi
