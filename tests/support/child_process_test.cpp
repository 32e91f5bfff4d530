// The test servers' process handling: a child that will not stop is killed with what it
// started, reads and waits end at their limits, and the environment additions arrive.

#include "support/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "support/temp_dir.h"

namespace tovi::testing {
namespace {

using std::chrono::milliseconds;

// A zombie counts as ended: its parent has gone, and whoever reaps orphans will reap it.
bool Alive(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t state = stat.rfind(')');
  return state != std::string::npos && state + 2 < stat.size() && stat[state + 2] != 'Z';
}

TEST(ChildProcessTest, AChildThatIgnoresTermIsKilledWithTheProcessesItStarted) {
  // The shell reports its background child's pid, then waits with TERM ignored.
  ChildProcess child({"sh", "-c", "trap '' TERM; sleep 600 & echo $!; wait"}, "/dev/null",
                     Piped::kStdout);
  const std::optional<std::string> grandchild = child.ReadLine(kChildStartLimit);
  ASSERT_TRUE(grandchild);
  const pid_t sleeper = std::atoi(grandchild->c_str());
  ASSERT_GT(sleeper, 0);

  const int status = child.Stop(milliseconds(100));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_FALSE(child.running());
  EXPECT_TRUE(WaitUntil([&] { return !Alive(sleeper); }));
}

TEST(ChildProcessTest, ReadsAndWaitsEndAtTheirLimits) {
  ChildProcess silent({"sleep", "600"});
  EXPECT_EQ(silent.ReadLine(milliseconds(10)), std::nullopt);  // nothing is piped
  EXPECT_EQ(silent.WaitForExit(milliseconds(10)), std::nullopt);
  EXPECT_TRUE(silent.running());
  const int status = silent.Stop();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;

  ChildProcess quiet({"sh", "-c", "sleep 600"}, "/dev/null", Piped::kStdout);
  EXPECT_EQ(quiet.ReadLine(milliseconds(10)), std::nullopt);
}

TEST(ChildProcessTest, LinesOfThePipedStreamAndTheExitStatusArrive) {
  TempDir dir;
  ChildProcess child({"sh", "-c", "echo one; echo \"$EXTRA\" >&2; echo to-log; exit 3"},
                     dir / "log", Piped::kStderr, {{"EXTRA", "two words"}});
  EXPECT_EQ(child.ReadLine(kChildStartLimit), "two words");
  EXPECT_EQ(child.ReadLine(kChildStartLimit), std::nullopt);  // closed at the exit
  const std::optional<int> status = child.WaitForExit(kChildStartLimit);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 3);
  EXPECT_EQ(ReadFile(dir / "log"), "one\nto-log\n");
  EXPECT_EQ(child.Stop(), *status);  // ended already: nothing more to do
}

TEST(ChildProcessTest, AProgramThatCannotStartExitsWith127) {
  ChildProcess missing({"/nonexistent/program"});
  const std::optional<int> status = missing.WaitForExit(kChildStartLimit);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 127);
}

}  // namespace
}  // namespace tovi::testing
