#pragma once
// Runs the `tovi` executable on a program folder of its own, with a private password key.

#include <string>
#include <vector>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace tovi::testing {

class CliFixture {
 public:
  ProcessResult Tovi(std::vector<std::string> args, const std::string& stdin_text = "") {
    std::vector<std::string> argv = {TOVI_EXECUTABLE, "--home", home().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, stdin_text, {{"XDG_DATA_HOME", (dir / "data").string()}});
  }
  std::filesystem::path home() const { return dir / "home"; }

  TempDir dir;
};

}  // namespace tovi::testing
