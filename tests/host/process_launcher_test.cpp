// Exec and Shell start real programs: exit codes, not waiting, programs that do not exist, and
// the command-line words.

#include "platform/process_launcher.h"

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace tovi {
namespace {

TEST(SplitCommandLine, SeparatesWordsAndKeepsQuotedBlanks) {
  // Outside quotes a doubled quote adds nothing, so d""e gives de; inside them it stands for one
  // quote character.
  EXPECT_EQ(SplitCommandLine(R"(a  "b c" d""e "x""y")"),
            (std::vector<std::string>{"a", "b c", "de", "x\"y"}));
  EXPECT_TRUE(SplitCommandLine("   ").empty());
  // An empty pair of quotes is still a word, unlike mere blanks.
  EXPECT_EQ(SplitCommandLine(R"("")"), std::vector<std::string>{""});
}

TEST(PosixProcessLauncher, WaitsForTheExitCodeOrReturnsAtOnce) {
  PosixProcessLauncher launcher;
  EXPECT_EQ(launcher.Run("/bin/sh", R"(-c "exit 3")", true), 3);
  // Without waiting the exit code 3 cannot be known, and -1 is returned instead.
  EXPECT_EQ(launcher.Run("/bin/sh", R"(-c "exit 3")", false), -1);
  EXPECT_EQ(launcher.Run("/nonexistent/program", "", true), 0);
  EXPECT_EQ(launcher.Open("/nonexistent/program", "x"), 2);
}

TEST(PosixProcessLauncher, ScriptsReachItWhenAllowed) {
  // Declared before the fixture, which holds a pointer to it, and so destroyed after it.
  PosixProcessLauncher launcher;
  testing::HostFixture f(&launcher);
  // Must be set before the script calls Exec.
  f.tovi->settings().SetBool("AllowScriptPrograms", true);
  EXPECT_EQ(f.Run({"ip(Exec('/bin/sh', '-c \"exit 5\"', True));"}), "(no error)");
  EXPECT_EQ(f.DebugUtf8(), std::vector<std::string>{"5"});
}

}  // namespace
}  // namespace tovi
