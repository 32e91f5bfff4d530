// Endless and greedy scripts as the real `tovi` meets them: in a registration run, in the relay
// (offline, over folders), and `scripts register` stopped by Ctrl-C.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cli_fixture.h"
#include "text/code_page.h"

namespace tovi::testing {
namespace {

namespace fs = std::filesystem;

// The loop body is empty, so the script never ends by itself and asks for no memory: only a time
// limit or a signal can stop it.
constexpr const char* kEndless = "begin while True do begin end; end.\r\n";
// The string doubles on each pass. From 2 bytes, 19 doublings make exactly 1048576 and the 20th
// makes 2097152, so a MaxScriptBytes of 1048576 is passed within 20 passes, long before time
// matters.
constexpr const char* kGreedy =
    "var s: String;\r\nbegin s := 'ab'; while True do s := s + s; end.\r\n";
// Each of 32 letters replaced by 64 KB: 2 MB.
constexpr const char* kGreedyDocument =
    "var s: String; i: Integer;\r\nbegin s := 'b'; for i := 1 to 16 do s := s + s;\r\n"
    " Document := 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'; ReplaceAll('a', s); end.\r\n";

class HostileScriptsTest : public ::testing::Test, public CliFixture {
 protected:
  // Writes a script source in Shift_JIS to a folder outside the program folder, so that
  // registering it has to bring it in; the Ctrl-C test relies on that copy.
  fs::path Script(const std::string& file, const std::string& text) {
    const fs::path path = dir / "outside" / file;
    WriteFile(path, Utf8ToSjis(text));
    return path;
  }
  // Must return void, because ASSERT_EQ can stand only in such a function. A failed assertion
  // leaves this helper, not the test that called it.
  void Set(const std::string& key, const std::string& value) {
    const ProcessResult set = Tovi({"config", "set", key, value});
    ASSERT_EQ(set.exit_code, 0) << set.err;
  }
  std::string List() { return Tovi({"scripts", "list"}).out; }

  // Runs `tovi` and sends it SIGINT once `ready` exists; the exit status and stderr.
  struct Interrupted {
    bool exited = false;
    // -1 lies outside the 0 to 255 that WEXITSTATUS yields, so it cannot be mistaken for a real
    // exit code.
    int exit_code = -1;
    std::string err;
  };
  // Forks by itself because the process id is needed while the command still runs. The child
  // becomes `tovi`; the parent polls for the file `ready`, sends the signal, collects the status
  // and then reads what the child wrote.
  Interrupted RunAndInterrupt(const std::vector<std::string>& args, const fs::path& ready) {
    // With stderr in a file nobody has to drain a pipe while the parent is polling.
    const fs::path err_file = dir / "interrupted.err";
    const pid_t pid = ::fork();
    // The child must not return into the test runner: either execv replaces it, or _exit ends it
    // with 127 without running the exit handlers inherited from the parent.
    if (pid == 0) {
      ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
      ::freopen(err_file.c_str(), "w", stderr);
      std::vector<std::string> argv = {TOVI_EXECUTABLE, "--home", home().string()};
      argv.insert(argv.end(), args.begin(), args.end());
      // These pointers lead into the strings of `argv`, which therefore must not change from here
      // on.
      std::vector<char*> raw;
      for (auto& arg : argv) raw.push_back(arg.data());
      // execv finds the end of the arguments by this null pointer.
      raw.push_back(nullptr);
      ::execv(raw[0], raw.data());
      ::_exit(127);
    }
    // Waits at most 600 times 50 ms, that is 30 seconds; the signal is sent after that even if the
    // file never appeared.
    for (int i = 0; i < 600 && !fs::exists(ready); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGINT);
    Interrupted result;
    int status = 0;
    // An endless script that ignored the signal would never end: it is given up on, and killed.
    for (int i = 0; i < 600 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (::waitpid(pid, &status, WNOHANG) == 0 && !WIFEXITED(status)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    result.exited = WIFEXITED(status);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = ReadFile(err_file);
    return result;
  }
};

// The name is used three times: as the test's name, which gtest limits to letters, digits and
// underscores, as the script's file name, and as the text that must be missing from the list.
struct RegistrationCase {
  const char* name;
  const char* script;
  const char* key;  // the limit the case sets
  const char* value;
  // Searched for in stderr. It spells out the limit, so it has to change together with `value`:
  // "1" gives 1秒, "1048576" gives 1048576バイト.
  const char* error;
};

class HostileRegistrationTest : public HostileScriptsTest,
                                public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(HostileRegistrationTest, TheRegistrationRunFailsAtTheLimitAndRegistersNothing) {
  const RegistrationCase& c = GetParam();
  // The limit has to be stored first, since the registration is a separate process that reads it
  // from the settings.
  Set(c.key, c.value);
  const fs::path script = Script(std::string(c.name) + ".KPX", c.script);
  const ProcessResult result = Tovi({"scripts", "register", script.string()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
  EXPECT_EQ(List().find(c.name), std::string::npos);
}

// In GreedyDocument the string stops at 65536 bytes, below the limit, and only the replacement of
// 32 letters makes 2097152 bytes. That is why its error speaks of the document (文書) and that of
// Greedy of a string (文字列).
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileRegistrationTest,
    ::testing::Values(RegistrationCase{"Endless", kEndless, "ScriptTimeLimit", "1",
                                       "実行時間の制限(1秒)を超えた"},
                      RegistrationCase{"Greedy", kGreedy, "MaxScriptBytes", "1048576",
                                       "文字列が制限(1048576バイト)を超えました"},
                      RegistrationCase{"GreedyDocument", kGreedyDocument, "MaxScriptBytes",
                                       "1048576", "文書が制限(1048576バイト)を超えました"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileScriptsTest, CtrlCStopsARegistrationWithoutTimeLimitAndKeepsWhatCameBefore) {
  Set("ScriptTimeLimit", "0");
  // The good script goes first on the command line: it has to be registered before the endless one
  // blocks the command.
  const fs::path good = Script("Good.KPX", "begin Title('g'); end.\r\n");
  const fs::path endless = Script("Endless.KPX", kEndless);
  // The copy of Endless.KPX in the program folder is the sign that the command has come to the
  // second script, so the signal does not arrive while Good is still being handled.
  const Interrupted result = RunAndInterrupt(
      {"scripts", "register", good.string(), endless.string()}, home() / "Script" / "Endless.KPX");
  ASSERT_TRUE(result.exited) << result.err;
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("interrupted"), std::string::npos) << result.err;
  const std::string list = List();
  // The tabs make this match a whole column of the list, not a part of some other text.
  EXPECT_NE(list.find("\tGood\t"), std::string::npos) << list;
  EXPECT_EQ(list.find("Endless"), std::string::npos) << list;
}

struct RelayCase {
  const char* name;
  const char* word;  // what in the mail sets the script off
  const char* script;
  const char* key;
  const char* value;
  const char* error;
};

class HostileRelayScriptTest : public HostileScriptsTest,
                               public ::testing::WithParamInterface<RelayCase> {
 protected:
  // The relay needs complete settings, so the sample file is put in place before the test changes
  // a limit in it. The folder has to exist first, as copy_file does not create it.
  void SetUp() override {
    fs::create_directories(home());
    fs::copy_file(fs::path(TOVI_SOURCE_DIR) / "examples" / "tovi.ini", home() / "tovi.ini");
  }
};

TEST_P(HostileRelayScriptTest, TheMailIsRelayedUnfilteredAndTheErrorNamed) {
  const RelayCase& c = GetParam();
  Set(c.key, c.value);
  // The script goes wild only on the mail: its registration run and the start check see none.
  const fs::path script = Script(std::string(c.name) + ".KPX",
                                 std::string("begin if Pos('") + c.word +
                                     "', Document) > 0 then begin " + c.script + " end; end.\r\n");
  // Success here, with the limit already set, shows that the script is harmless as long as the
  // word is missing.
  ASSERT_EQ(Tovi({"scripts", "register", script.string()}).exit_code, 0);
  WriteFile(dir / "mailbox" / "1.eml",
            std::string("From: a@example.jp\r\nSubject: s\r\n\r\n") + c.word + " please\r\n");
  const ProcessResult result = Tovi({"run", "--once", "--mailbox", (dir / "mailbox").string(),
                                     "--outbox", (dir / "outbox").string()});
  // A script that fails is reported but does not make the run itself fail.
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(dir / "mailbox" / "1.eml"));
  // The outbox may hold more than one file, so all are joined before the search.
  std::string relayed;
  for (const auto& entry : fs::directory_iterator(dir / "outbox")) {
    relayed += ReadFile(entry.path());
  }
  EXPECT_NE(relayed.find(c.word), std::string::npos);
}

// Document grows here through a string expression, so the string limit is named, not the document
// limit as in GreedyDocument above.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileRelayScriptTest,
    ::testing::Values(RelayCase{"Endless", "LOOP", "while True do begin end;", "ScriptTimeLimit",
                                "1", "実行時間の制限(1秒)を超えた"},
                      RelayCase{"Greedy", "GREEDY",
                                "while True do Document := Document + Document;", "MaxScriptBytes",
                                "1048576", "文字列が制限(1048576バイト)を超えました"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovi::testing
