#pragma once
// Runs the `tovi` executable on a program folder of its own, with a private password key.

#include <sstream>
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
  // `tovi` on this program folder run by another program: the `wrapper` words, then the
  // executable and `args` (bash for the completion, a test journal).
  ProcessResult ToviUnder(std::vector<std::string> wrapper, const std::vector<std::string>& args) {
    wrapper.insert(wrapper.end(), {TOVI_EXECUTABLE, "--home", home().string()});
    wrapper.insert(wrapper.end(), args.begin(), args.end());
    return RunProcess(wrapper, "", {{"XDG_DATA_HOME", (dir / "data").string()}});
  }
  std::filesystem::path home() const { return dir / "home"; }

  TempDir dir;
};

// The lines of a program's output, without their line breaks.
inline std::vector<std::string> OutputLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tovi::testing
