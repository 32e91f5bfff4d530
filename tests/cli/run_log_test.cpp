// `tovi run --log journal|stderr|FILE`, -q and -v, over folders: a relay script writes a debug
// line and a red monitor line for every mail.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "cli_fixture.h"

namespace tovi::testing {
namespace {

namespace fs = std::filesystem;

// Each test starts with the sample settings, the registered script Loud and one mail waiting, so
// that a single run produces monitor lines, a red line and a debug line.
class RunLogTest : public ::testing::Test, public CliFixture {
 protected:
  void SetUp() override {
    fs::create_directories(home());
    fs::copy_file(fs::path(TOVI_SOURCE_DIR) / "examples" / "tovi.ini", home() / "tovi.ini");
    // $0000FF is red in the blue-green-red order of Windows colours, and the monitor shows a red
    // line under the tag [ERR].
    WriteFile(dir / "Loud.KPX",
              "begin Title('loud'); Memo('m');\r\n"
              " Print('debug-line'); NaviMsg('red-line', 0, $0000FF);\r\nend.\r\n");
    ProcessResult registered = Tovi({"scripts", "register", (dir / "Loud.KPX").string()});
    ASSERT_EQ(registered.exit_code, 0) << registered.err;
    WriteFile(dir / "mailbox" / "1.eml",
              "From: someone@example.jp\r\nTo: tovi@example.jp\r\nSubject: hi\r\n\r\nbody\r\n");
  }
  // Puts the options under test behind a complete offline run; both folders are always given, so a
  // test that needs one left out has to call Tovi itself.
  ProcessResult Run(std::vector<std::string> options) {
    std::vector<std::string> args = {"run",       "--once",
                                     "--mailbox", (dir / "mailbox").string(),
                                     "--outbox",  (dir / "outbox").string()};
    args.insert(args.end(), options.begin(), options.end());
    return Tovi(args);
  }
};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(RunLogTest, QuietAndVerboseChooseHowMuchOfTheMonitorIsShown) {
  // Each flag says whether that kind of line must appear. Quiet keeps the red line alone, the
  // default adds [sys] and [row], and verbose adds [debug] to those.
  const struct {
    std::vector<std::string> options;
    bool sys, row, red, debug;
  } cases[] = {
      {{}, true, true, true, false},
      {{"-q"}, false, false, true, false},
      {{"--quiet"}, false, false, true, false},
      {{"-v"}, true, true, true, true},
      {{"--log", "stderr", "--verbose"}, true, true, true, true},
  };
  for (const auto& c : cases) {
    // A run takes the mail out of the mailbox, so each pass needs a new one; without it the script
    // would not run and its lines would be missing.
    WriteFile(dir / "mailbox" / "1.eml", "From: a@example.jp\r\nSubject: s\r\n\r\nbody\r\n");
    const ProcessResult run = Run(c.options);
    const std::string who = c.options.empty() ? "(default)" : c.options.back();
    ASSERT_EQ(run.exit_code, 0) << who << ": " << run.err;
    // The space before the tag follows the time that opens a line on stderr, and the line end
    // makes sure nothing comes after the folder.
    EXPECT_EQ(Has(run.err, " [sys] program folder: " + home().string() + "\n"), c.sys)
        << who << ": " << run.err;
    EXPECT_EQ(Has(run.err, " [row] "), c.row) << who;
    EXPECT_EQ(Has(run.err, " [ERR] !! red-line\n"), c.red) << who << ": " << run.err;
    EXPECT_EQ(Has(run.err, " [debug] debug-line\n"), c.debug) << who << ": " << run.err;
  }
  // The two options contradict each other, which counts as a wrong command line.
  EXPECT_EQ(Run({"-q", "-v"}).exit_code, 2);
}

TEST_F(RunLogTest, AFileLogIsAppendedToAndStderrStaysEmpty) {
  const fs::path log = dir / "tovi.log";
  // Text already in the file shows whether the run appends or starts the file anew.
  WriteFile(log, "earlier\n");
  const ProcessResult run = Run({"--log", log.string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string written = ReadFile(log);
  // rfind with position 0 can match only at the start, so this means "begins with".
  EXPECT_EQ(written.rfind("earlier\n", 0), 0u);
  EXPECT_TRUE(Has(written, " [ERR] !! red-line\n")) << written;
  EXPECT_TRUE(Has(written, " [sys] program folder: ")) << written;
}

TEST_F(RunLogTest, AFailedRunEndsTheFileLogAndStderrWithTheError) {
  const fs::path log = dir / "tovi.log";
  // Calls Tovi directly because Run would add the missing --outbox.
  const ProcessResult run =
      Tovi({"run", "--once", "--mailbox", (dir / "mailbox").string(), "--log", log.string()});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err, "error: --mailbox and --outbox go together\n");
  // The whole file is compared: the error stands there alone and without a time before it.
  EXPECT_EQ(ReadFile(log), "error: --mailbox and --outbox go together\n");
}

TEST_F(RunLogTest, ALogFileThatIsASymbolicLinkIsRefused) {
  WriteFile(dir / "other", "kept");
  fs::create_symlink(dir / "other", dir / "tovi.log");
  const ProcessResult run = Run({"--log", (dir / "tovi.log").string()});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err, "error: --log: " + (dir / "tovi.log").string() + ": is a symbolic link\n");
  // The target of the link must not have been written to or emptied, even though the run was
  // refused.
  EXPECT_EQ(ReadFile(dir / "other"), "kept");
}

TEST_F(RunLogTest, WithoutAJournaldTheJournalLogFallsBackToStderrAndSaysSo) {
  if (::access("/run/systemd/journal/socket", F_OK) == 0) {
    GTEST_SKIP() << "a journald listens here; the tests do not read the journal";
  }
  const ProcessResult run = Run({"--log", "journal"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The notice has to be the very first output, ahead of the lines that fell back.
  EXPECT_EQ(run.err.rfind("[log] the journal refused a line (", 0), 0u) << run.err;
  // The journal keeps the time of its entries, so the lines meant for it carry none.
  EXPECT_TRUE(Has(run.err, "\n[ERR] !! red-line\n")) << run.err;
  EXPECT_TRUE(Has(run.err, "\n[sys] program folder: ")) << run.err;
}

// The real libsystemd call, to a journald of the test's own (tests/cli/fake_journald.py) on the
// journal's socket in a mount namespace of its own.
class JournalRunTest : public RunLogTest {
 protected:
  // The command's exit code and the entries the journal received, "PRIORITY\tIDENT\tMESSAGE".
  std::vector<std::string> RunWithJournal(std::vector<std::string> tovi_args) {
    // The tmpfs hides the machine's own /run, and with it any real journal socket, from this
    // process and its children only. The shell takes the first argument after its command text as
    // $0, here the Python script, and hands the rest on through "$@".
    const ProcessResult result = ToviUnder(
        {"unshare", "-m", "sh", "-c", "mount -t tmpfs tovi-test /run && exec python3 \"$0\" \"$@\"",
         (fs::path(TOVI_SOURCE_DIR) / "tests" / "cli" / "fake_journald.py").string()},
        tovi_args);
    // This is the exit code of the fake journal, which is 0 even when `tovi` fails; the code of
    // `tovi` is the first line of the output.
    EXPECT_EQ(result.exit_code, 0) << result.err;
    stderr_ = result.err;
    return OutputLines(result.out);
  }
  // Holds the stderr of the latest RunWithJournal only; the next call replaces it.
  std::string stderr_;
};

TEST_F(JournalRunTest, EachLineIsAnEntryWithThePriorityOfItsKind) {
  // Tries the namespace with a harmless command first, so that missing rights skip the test and do
  // not fail it.
  if (RunProcess({"unshare", "-m", "true"}).exit_code != 0) {
    GTEST_SKIP() << "no mount namespace of its own here (it needs root)";
  }
  const std::vector<std::string> entries =
      RunWithJournal({"run", "--once", "--mailbox", (dir / "mailbox").string(), "--outbox",
                      (dir / "outbox").string(), "--log", "journal", "-v"});
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0], "0") << stderr_;
  auto has = [&](const std::string& entry) {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
  };
  // The numbers are syslog priorities: 6 is informational, 4 a warning, 7 debug. A red line from a
  // script is thus a warning, while the error that ends a command, further down, has priority 3.
  EXPECT_TRUE(has("6\ttovi\t[sys] program folder: " + home().string()));
  EXPECT_TRUE(has("4\ttovi\t[ERR] !! red-line"));
  EXPECT_TRUE(has("7\ttovi\t[debug] debug-line"));
  EXPECT_TRUE(has("6\ttovi\t[row] POP: Connect"));
  EXPECT_EQ(stderr_, "");  // nothing fell back to stderr

  const std::vector<std::string> failed = RunWithJournal(
      {"run", "--once", "--mailbox", (dir / "mailbox").string(), "--log", "journal"});
  // Comparing the whole list also shows that nothing else was logged before the error.
  EXPECT_EQ(failed,
            (std::vector<std::string>{"2", "3\ttovi\terror: --mailbox and --outbox go together"}));
  EXPECT_EQ(stderr_, "error: --mailbox and --outbox go together\n");
}

}  // namespace
}  // namespace tovi::testing
