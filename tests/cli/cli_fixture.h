#pragma once
// Runs the `tovi` executable on a program folder of its own, with a private password key.

#include <string>
#include <vector>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace tovi::testing {

// `tovi --home HOME ARGS...`, its password key under `data_home`.
inline ProcessResult RunTovi(const std::filesystem::path& home,
                             const std::filesystem::path& data_home, std::vector<std::string> args,
                             const std::string& stdin_text = "") {
  std::vector<std::string> argv = {TOVI_EXECUTABLE, "--home", home.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, stdin_text, {{"XDG_DATA_HOME", data_home.string()}});
}

class CliFixture {
 public:
  ProcessResult Tovi(std::vector<std::string> args, const std::string& stdin_text = "") {
    return RunTovi(home(), dir / "data", std::move(args), stdin_text);
  }
  std::filesystem::path home() const { return dir / "home"; }

  TempDir dir;
};

}  // namespace tovi::testing
