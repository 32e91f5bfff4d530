// `tovi script run`: the Document on stdout, debug and monitor lines on stderr in order, the
// error last, and the exit code.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "cli/cli_fixture.h"
// The web tests' HTTP server, found beside its header.
#define TOVI_WEB_TEST_SERVER \
  (std::filesystem::path(__FILE__).parent_path() / "test_server.py").c_str()
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "text/code_page.h"
#include "web/http_test_server.h"

namespace tovi::testing {
namespace {

// Each test writes a script into its temporary folder, runs the real executable on it through the
// fixture's Tovi, and checks the exit code, stdout and stderr of that process.
class ScriptRun : public ::testing::Test, public CliFixture {
 protected:
  std::string Script(const std::string& utf8) {
    // The name is the same for each call, so a second Script in one test overwrites the first;
    // start the run that needs the earlier text before calling it again.
    const auto path = dir / "s.kpx";
    WriteFile(path, utf8);
    return path.string();
  }
};

TEST_F(ScriptRun, PrintsTheDocumentAndTheDebugAndMonitorLinesInOrder) {
  WriteFile(dir / "doc.txt", "first\nsecond\n");
  const auto result = Tovi({"script", "run",
                            Script("print('開始 ' + MailAddress); NaviMsg('見た', 0, Navi_Msg);\n"
                                   "WriteDocument('1:' + ReadDocument(0), 0); print(MenuArg(1));"),
                            "--document", (dir / "doc.txt").string(), "--mail-address", "a@b",
                            "--menu", "NEWS 東京", "--no-web"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "1:first\r\nsecond\r\n");
  // MenuArg(1) of "NEWS 東京" is the word after the command, 東京.
  EXPECT_NE(result.err.find("開始 a@b\n[monitor] 見た\n東京\n"), std::string::npos) << result.err;
}

TEST_F(ScriptRun, AScriptErrorIsTheLastLineAndExitCodeOne) {
  // x is never declared. The print before it still takes effect, so "a" stands ahead of the error.
  auto result = Tovi({"script", "run", Script("print('a'); x := 1;"), "--no-web"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.err.ends_with("a\nerror: 文法エラーです[x]\n")) << result.err;

  // Host errors carry their message only in workshop runs.
  const std::string script = Script("ChangeChr('a', 'b', 5);");
  result = Tovi({"script", "run", script});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.err.ends_with("error: (no message)\n")) << result.err;
  result = Tovi({"script", "run", script, "--workshop"});
  EXPECT_TRUE(result.err.ends_with(
      "error: ChangeChrの処理で文章の範囲を超えた行番号が指定されました\n"))
      << result.err;
}

TEST_F(ScriptRun, ExitEndsNormallyAndRawShiftJisPassesThrough) {
  // The second assignment comes after exit, so an x in the output would mean that exit did not
  // stop the script.
  const std::string sjis_script = Utf8ToSjis("Document := '日本'; exit; Document := 'x';");
  WriteFile(dir / "sjis.kpx", sjis_script);
  const auto result =
      Tovi({"--sjis", "script", "run", (dir / "sjis.kpx").string(), "--no-web"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, Utf8ToSjis("日本\r\n"));
}

// SIGINT stops the script as Stop does: the run ends normally, with the Document it has.
TEST_F(ScriptRun, InterruptStopsARunningScript) {
  const std::string script =
      Script("var i: Integer; begin print('started'); while True do i := i + 1 end.");
  // Started directly because the test needs the process id while the script is still running.
  ChildProcess run(
      {TOVI_EXECUTABLE, "--home", home().string(), "script", "run", script, "--no-web"},
      "/dev/null", Piped::kStderr, {{"XDG_DATA_HOME", (dir / "data").string()}});
  // The first line arrives once the loop is about to run.
  EXPECT_EQ(run.ReadLine(kChildStartLimit), "started");
  ::kill(run.pid(), SIGINT);
  // A missing status fails here before WIFEXITED reads it. A process killed by the signal itself
  // would not count as exited, so this also shows that SIGINT was handled.
  const std::optional<int> status = run.WaitForExit(kChildStartLimit);
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST_F(ScriptRun, NavigateLoadsAPageFromAServerIntoTheDocument) {
  WriteFile(dir / "site" / "page.html",
            "<html><head><title>Title here</title></head><body>Hello KPX</body></html>");
  HttpTestServer server(dir / "site");
  const auto result = Tovi(
      {"script", "run", Script("Navigate('" + server.Url("/page.html") + "'); print(WebTitle);")});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("Hello KPX"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("Title here"), std::string::npos) << result.err;

  // With --no-web the same Navigate leaves the Document empty, so only the appended x and its line
  // end are printed.
  const auto without_web =
      Tovi({"script", "run",
            Script("Navigate('" + server.Url("/page.html") + "'); Document := Document + 'x';"),
            "--no-web"});
  EXPECT_EQ(without_web.out, "x\r\n");
}

TEST_F(ScriptRun, AMissingFileIsAUsageError) {
  const auto result = Tovi({"script", "run", (dir / "none.kpx").string()});
  // Exit code 2 tells a file that cannot be found from a script that fails, which gives 1.
  EXPECT_EQ(result.exit_code, 2);
}

}  // namespace
}  // namespace tovi::testing
