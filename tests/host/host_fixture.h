#pragma once
// The script host on a Tovi object in a temporary program folder, virtual time and the headless
// Ui: what every host test runs a script on. Texts given and read in UTF-8.

#include <memory>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "host/script_host.h"
#include "script/poor_pascal.h"
#include "text/sjis.h"

namespace tovi::testing {

class HostFixture : public AppFixture {
 public:
  explicit HostFixture(ProcessLauncher* launcher = nullptr)
      : tovi(MakeTovi()),
        host(pp, ScriptHostParts{tovi->relay_context(), document, context, debug, forced_deleted,
                                 nullptr, launcher}) {}

  // Runs the UTF-8 script; returns the error message in UTF-8, "(no error)" after a normal end.
  std::string Run(const std::vector<std::string>& utf8_lines) {
    pp.Source.clear();
    for (const auto& line : utf8_lines) pp.Source.push_back(Utf8ToSjis(line));
    host.PrepareRun();
    try {
      pp.Run();
    } catch (const script::ScriptError& error) {
      return SjisToUtf8(error.what());
    }
    return "(no error)";
  }

  void SetDocument(const std::vector<std::string>& utf8_lines) {
    document.lines().clear();
    for (const auto& line : utf8_lines) document.lines().push_back(Utf8ToSjis(line));
  }
  std::vector<std::string> DocumentUtf8() const {
    std::vector<std::string> lines;
    for (const auto& line : document.lines()) lines.push_back(SjisToUtf8(line));
    return lines;
  }
  std::vector<std::string> DebugUtf8() const {
    std::vector<std::string> lines;
    for (const auto& line : debug.lines()) lines.push_back(SjisToUtf8(line));
    return lines;
  }

  std::unique_ptr<Tovi> tovi;
  script::TPoorPascal pp;
  Document document;
  ScriptContext context;
  DebugOutput debug;
  ForcedDeletionRecord forced_deleted;
  ScriptHost host;
};

}  // namespace tovi::testing
