// `tovi` without a command: the window, which needs a display; without one, the usage and why.

#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace tovi::testing {
namespace {

class WindowCommandTest : public ::testing::Test, public CliFixture {};

TEST_F(WindowCommandTest, WithoutADisplayTheUsageSaysWhyNoWindowOpens) {
  std::vector<std::string> argv = {TOVI_EXECUTABLE, "--home", home().string()};
  ProcessResult result = RunProcess(argv, "", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find("usage: tovi"), std::string::npos);
  EXPECT_NE(result.err.find("error: no display to open the window on"), std::string::npos)
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(home() / "tovi.ini"));  // nothing was started
}

}  // namespace
}  // namespace tovi::testing
