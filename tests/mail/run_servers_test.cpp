// `tovi run` as a user runs it against Dovecot and the SMTP sink: its exit codes, a kill -9 or a
// Ctrl-C in the middle of a mail of three pieces and more, and `tovi status` — counted piece by
// piece at the sink: nothing lost, nothing twice.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "cli/cli_fixture.h"
#include "mail/relay_fixture.h"
#include "support/dovecot_server.h"
#include "support/loopback_port.h"
#include "support/smtp_sink.h"
#include "support/test_peers.h"

namespace tovi::testing {
namespace {

using peers::Dovecot;
using peers::SmtpSink;

class RunServersTest : public CliFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& why :
         {Dovecot::Unavailable(), peers::PythonModuleUnavailable("aiosmtpd")}) {
      if (!why.empty()) GTEST_SKIP() << why;
    }
    mailbox = Dovecot::Shared().NewMailbox();
  }
  static int Pop3Port() { return Dovecot::Shared().pop3_port(); }
  // The settings of a relay between the two servers, set as a user sets them.
  void Configure(int pop_port, int smtp_port, std::map<std::string, std::string> changes = {}) {
    std::map<std::string, std::string> settings = {
        {"POPサーバー", "127.0.0.1"},
        {"POP-PORT", std::to_string(pop_port)},
        {"POPアカウント", mailbox->user()},
        {"SMTPサーバー", "127.0.0.1"},
        {"SMTP-PORT", std::to_string(smtp_port)},
        {"SMTPアカウント", "tovi"},
        {"携帯電話のメールアドレス", "phone@mobile.example.jp"},
        {"Toviメールアドレス", "tovi@example.jp"},
        {"メール発信時のメールアドレス", "taro@example.jp"},
        {"発信者の名前", "taro"},
        {"連続送信時のディレイ", "2"},
        {"メールの削除", "false"},
        {"詳細情報を記録したメールを追加して送信する", "false"},
        {"通し番号", "false"},
        {"最大文字数", "50"},
    };
    for (auto& [key, value] : changes) settings[key] = value;
    for (const auto& [key, value] : settings) {
      if (key == "password") continue;
      ProcessResult set = Tovi({"config", "set", key, value});
      ASSERT_EQ(set.exit_code, 0) << key << ": " << set.err;
    }
    const std::string password =
        changes.count("password") ? changes["password"] : std::string(Dovecot::kPassword);
    ASSERT_EQ(Tovi({"config", "set", "POPパスワード"}, password + "\n").exit_code, 0);
  }

  // `tovi run --once` in the background.
  pid_t Start() {
    const std::string home_dir = home().string();
    const std::string data = "XDG_DATA_HOME=" + (dir / "data").string();
    pid_t pid = ::fork();
    if (pid == 0) {
      ::putenv(const_cast<char*>(data.c_str()));
      ::freopen("/dev/null", "w", stderr);
      ::execl(TOVI_EXECUTABLE, TOVI_EXECUTABLE, "--home", home_dir.c_str(), "run", "--once",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }
  static int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  // Waits until the record says the first piece of a mail was accepted.
  void WaitForFirstPiece() {
    for (int i = 0; i < 400; ++i) {
      if (ReadFile(home() / "Delivery.txt").find("\tsending\t1/") != std::string::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    FAIL() << "the first piece was never recorded";
  }
  static std::string LongText() {
    std::string words;
    for (int i = 1; i <= 40; ++i) words += "w" + std::to_string(i) + " ";
    return words + "\n";
  }
  std::unique_ptr<peers::Mailbox> mailbox;

  static std::size_t Distinct(const std::vector<std::string>& mails) {
    std::set<std::string> bodies;
    for (const auto& mail : mails) bodies.insert(ReceivedBodyUtf8(mail));
    return bodies.size();
  }
};

struct ExitCase {
  const char* name;
  std::map<std::string, std::string> changes;
  int code;
  const char* message;
};

class RunExitCodeTest : public RunServersTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(RunExitCodeTest, TheExitCodeSaysWhatWentWrong) {
  SmtpSink sink(dir / "smtp");
  mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "件名", "本文\n"));
  auto changes = GetParam().changes;
  changes.emplace("連続送信時のディレイ", "0");  // one piece: no pause is under test
  for (const char* port : {"POP-PORT", "SMTP-PORT"}) {
    if (changes.count(port) && changes[port] == "closed")
      changes[port] = std::to_string(UnusedPort());
  }
  Configure(Pop3Port(), sink.port(), changes);
  ProcessResult result = Tovi({"run", "--once"});
  EXPECT_EQ(result.exit_code, GetParam().code) << result.err;
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("the relay did not start"), std::string::npos);
  EXPECT_EQ(mailbox->Messages().size(), 1u);  // keep mode, or kept after the failure
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RunExitCodeTest,
    ::testing::Values(
        ExitCase{"relayed", {}, 0, "受信タイマー終了"},
        ExitCase{"unreachable", {{"POP-PORT", "closed"}}, 3, "error: the receive server"},
        ExitCase{"login", {{"password", "wrong"}}, 3, "error: the receive server"},
        ExitCase{"tls", {{"POP-Security", "tls"}}, 4, "error: a TLS or certificate"},
        // The SMTP connection opens while the mail is retrieved; its failures still come out
        // with the mail's send.
        ExitCase{"smtp_unreachable",
                 {{"SMTP-PORT", "closed"}},
                 5,
                 "メールを送信できませんでした: Failed to connect to 127.0.0.1"},
        ExitCase{"smtp_tls", {{"SMTP-Security", "tls"}}, 4, "error: a TLS or certificate"},
        ExitCase{"refused",
                 {{"携帯電話のメールアドレス", "refused@mobile.example.jp"}},
                 5,
                 "error: a mail could not be sent"},
        ExitCase{"settings", {{"SMTPサーバー", ""}}, 6, "error: the settings are not valid"}),
    [](const auto& info) { return std::string(info.param.name); });

// libcurl is loaded ahead of the first connection that needs it (a proxy set in the environment
// leaves even plain servers to libcurl; NO_PROXY keeps it from being used), saying nothing when it
// cannot be: the run ends at that connection with the loader's own words, as when it loaded there.
TEST_F(RunServersTest, ALibcurlThatCannotBeLoadedEndsTheRunAtItsFirstConnection) {
  SmtpSink sink(dir / "smtp");
  mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "件名", "本文\n"));
  Configure(Pop3Port(), sink.port());
  std::filesystem::create_directories(dir / "lib");
  std::ofstream(dir / "lib" / "libcurl.so.4").put('\0');  // not a library
  ProcessResult result = ToviUnder({"env", "LD_LIBRARY_PATH=" + (dir / "lib").string(),
                                    "ALL_PROXY=http://127.0.0.1:9", "NO_PROXY=*"},
                                   {"run", "--once"});
  EXPECT_EQ(result.exit_code, 1) << result.err;
  const std::vector<std::string> lines = OutputLines(result.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("error: this command needs the library libcurl.so.4, which could "
                               "not be loaded: " +
                                   (dir / "lib" / "libcurl.so.4").string(),
                               0),
            0u)
      << result.err;
  // Said once, and only after the run had got as far as its start.
  EXPECT_EQ(result.err.find("error: this command needs"), result.err.rfind("error: this command"));
  EXPECT_LT(result.err.find("[sys] 初期化中"), result.err.find("error: this command needs"));
  EXPECT_EQ(mailbox->Messages().size(), 1u);
  EXPECT_EQ(sink.Count(), 0u);
}

// A relay between plain servers logs in over sockets of its own and never loads libcurl: with a
// libcurl that cannot be loaded, the mail still goes out and is deleted.
TEST_F(RunServersTest, ARelayBetweenPlainServersNeverLoadsLibcurl) {
  SmtpSink sink(dir / "smtp", {.auth_user = "tovi", .auth_password = "sink-secret"});
  mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "件名", "本文\n"));
  Configure(Pop3Port(), sink.port(), {{"メールの削除", "true"}, {"SMTP-AuthUser", "tovi"}});
  ASSERT_EQ(Tovi({"config", "set", "SMTP-AuthPass"}, "sink-secret\n").exit_code, 0);
  std::filesystem::create_directories(dir / "lib");
  std::ofstream(dir / "lib" / "libcurl.so.4").put('\0');  // not a library
  ProcessResult result = ToviUnder(
      {"env", "-u", "ALL_PROXY", "-u", "all_proxy", "-u", "POP3_PROXY", "-u", "pop3_proxy", "-u",
       "SMTP_PROXY", "-u", "smtp_proxy", "LD_LIBRARY_PATH=" + (dir / "lib").string(),
       "LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + (dir / "ld").string()},
      {"run", "--once"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(sink.Count(), 1u);
  EXPECT_TRUE(mailbox->Messages().empty());
  // The loader names every library it opens; libcurl is not among them.
  std::string opened;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename().string().starts_with("ld.")) opened += ReadFile(entry.path());
  }
  EXPECT_NE(opened.find("file="), std::string::npos);
  EXPECT_EQ(opened.find("libcurl"), std::string::npos) << opened;
}

TEST_F(RunServersTest, SendTestExitCodesSayWhatWentWrong) {
  SmtpSink sink(dir / "smtp");
  Configure(UnusedPort(), sink.port());
  struct Case {
    const char* key;
    const char* value;
    int code;
  };
  const Case cases[] = {
      {"SMTP-Security", "none", 0},
      {"SMTP-Security", "tls", 4},  // TLS spoken to a server that has none
      {"SMTP-Security", "none", 0},
      {"携帯電話のメールアドレス", "refused@mobile.example.jp", 5},
      {"携帯電話のメールアドレス", "", 6},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Tovi({"config", "set", c.key, c.value}).exit_code, 0) << c.key << " " << c.value;
    ProcessResult result = Tovi({"send-test"});
    EXPECT_EQ(result.exit_code, c.code) << c.key << " " << c.value << "\n" << result.err;
  }
  EXPECT_EQ(sink.Received().size(), 2u);
}

TEST_F(RunServersTest, AKillInTheMiddleOfAMailSendsNoPieceTwiceAndNoneIsMissing) {
  SmtpSink sink(dir / "smtp");
  mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "件名", LongText()));
  Configure(Pop3Port(), sink.port());

  const pid_t pid = Start();
  WaitForFirstPiece();
  ::kill(pid, SIGKILL);
  EXPECT_EQ(Wait(pid), -SIGKILL);
  ASSERT_EQ(sink.Received().size(), 1u);

  // The pause between pieces only kept the kill inside the mail; the resumed run needs none.
  ASSERT_EQ(Tovi({"config", "set", "連続送信時のディレイ", "0"}).exit_code, 0);
  ProcessResult again = Tovi({"run", "--once"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  const auto mails = sink.Received();
  ASSERT_GE(mails.size(), 3u);
  EXPECT_EQ(Distinct(mails), mails.size());
  ProcessResult status = Tovi({"status"});
  EXPECT_EQ(status.exit_code, 0);
  const std::string pieces = std::to_string(mails.size());
  EXPECT_NE(status.out.find("\trelayed\t" + pieces + "/" + pieces), std::string::npos)
      << status.out;

  // Kept on the server, it is not relayed again.
  ASSERT_EQ(Tovi({"run", "--once"}).exit_code, 0);
  EXPECT_EQ(sink.Received().size(), mails.size());
}

TEST_F(RunServersTest, CtrlCLetsTheMailFinishAndASecondOneCancelsItToResumeLater) {
  for (int signals : {1, 2}) {
    SCOPED_TRACE(signals);
    TempDir place;
    mailbox = Dovecot::Shared().NewMailbox();
    SmtpSink sink(place / "smtp");
    mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "件名", LongText()));
    std::filesystem::remove_all(home());
    Configure(Pop3Port(), sink.port());

    const pid_t pid = Start();
    WaitForFirstPiece();
    for (int i = 0; i < signals; ++i) {
      ::kill(pid, SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const int code = Wait(pid);
    const std::size_t at_stop = sink.Received().size();
    EXPECT_EQ(code, signals == 1 ? 0 : 5);
    if (signals == 2) {
      EXPECT_EQ(at_stop, 1u);
    }

    // The pause between pieces only gave the signals their moment; the resumed run needs none.
    ASSERT_EQ(Tovi({"config", "set", "連続送信時のディレイ", "0"}).exit_code, 0);
    ASSERT_EQ(Tovi({"run", "--once"}).exit_code, 0);
    const auto mails = sink.Received();
    ASSERT_GE(mails.size(), 3u);
    if (signals == 1) {
      EXPECT_EQ(at_stop, mails.size());  // the whole mail went out at the stop
    }
    EXPECT_EQ(Distinct(mails), mails.size());
  }
}

}  // namespace
}  // namespace tovi::testing
