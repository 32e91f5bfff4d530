// The program's own POP3 and SMTP logins to plain servers against libcurl's, case by case over
// both paths of the transport: the failure texts and kinds (a closed port, a name that does not
// resolve, a greeting that is no POP3 or SMTP, a refusal), and the commands the server sees (the
// mechanism chosen, APOP, USER and PASS, EHLO and HELO), which must come out the same; and a login
// left to libcurl when it would choose a mechanism only libcurl speaks. (That a relay between plain
// servers never loads libcurl is shown by `tovi run` itself: this test program links it.)

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "platform/mail_transport.h"
#include "support/child_process.h"
#include "support/dovecot_server.h"
#include "support/loopback_port.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"
#include "support/test_peers.h"

namespace tovi::testing {
namespace {

namespace fs = std::filesystem;

// A server of scripted_login_peer.py; its log holds the commands it received.
class ScriptedPeer {
 public:
  ScriptedPeer(const fs::path& log, const std::string& script) : log_(log) {
    child_ = ChildProcess(
        {peers::Python(), (fs::path(__FILE__).parent_path() / "scripted_login_peer.py").string(),
         log.string(), script},
        log.string() + ".out", Piped::kStdout);
    const std::optional<std::string> ready = child_.ReadLine(kChildStartLimit);
    if (!ready || !ready->starts_with("READY ")) throw std::runtime_error("no scripted peer");
    port_ = std::stoi(ready->substr(6));
  }
  int port() const { return port_; }
  // The commands received, one connection after another.
  std::string Commands() const { return fs::exists(log_) ? ReadFile(log_) : ""; }

 private:
  fs::path log_;
  ChildProcess child_;
  int port_ = 0;
};

MailServer Server(const std::string& host, int port) {
  MailServer server;
  server.host = host;
  server.port = port;
  server.time_limit = std::chrono::seconds(1);  // the cases that wait it out take no longer
  return server;
}

// The times in libcurl's words differ from run to run, and so does the errno it names after a
// connection that ended (whatever an earlier call left: the peer's close may or may not have
// been seen as a reset by then).
std::string WithoutTimes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    out += text[i++];
    const bool after_word = out.ends_with("after ") || out.ends_with("errno: ");
    if (!after_word || i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) {
      continue;
    }
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    out += '#';
  }
  // libcurl runs two timers of the same length for a login, and says whichever it looks at first.
  if (out == "Operation timed out after # milliseconds with 0 bytes received") {
    return "server response timeout";
  }
  // A peer's close reaches a reader as the end of the stream, or as a reset once a command was
  // sent into it: libcurl names either.
  if (out == "Recv failure: Connection reset by peer") return "response reading failed (errno: #)";
  return out;
}

struct Outcome {
  int status = 0;  // MailboxLogin::Status, or for a send whether it was accepted
  MailFailure failure = MailFailure::kNone;
  std::string error{};
  std::string commands{};  // what the scripted server received
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << "status " << outcome.status << ", failure " << static_cast<int>(outcome.failure)
             << ", error \"" << outcome.error << "\", commands:\n"
             << outcome.commands;
}

void ExpectSame(const Outcome& own, const Outcome& library) {
  EXPECT_EQ(own.status, library.status) << "own: " << own << "\nlibcurl: " << library;
  EXPECT_EQ(own.failure, library.failure) << "own: " << own << "\nlibcurl: " << library;
  EXPECT_EQ(WithoutTimes(own.error), WithoutTimes(library.error));
  EXPECT_EQ(own.commands, library.commands);
}

const Credentials kLogin{.user = "tovi", .password = "secret"};

Outcome OpenMailbox(PlainLogins path, const MailServer& server, const Credentials& login = kLogin) {
  MailboxLogin login_result = MakeCurlMailTransport(path)->OpenMailbox(server, login);
  if (login_result.session) login_result.session->Close();
  return {static_cast<int>(login_result.status), login_result.failure, login_result.error};
}

Outcome Send(PlainLogins path, const MailServer& server, const Credentials& login = {}) {
  WireMail mail;
  mail.to = "phone@mobile.example.jp";
  mail.from = "taro@example.jp";
  mail.body = "body\n";
  SendError error;
  const bool sent = MakeCurlMailTransport(path)->Send(server, login, mail, error);
  return {sent ? 1 : 0, error.kind, error.text};
}

class PlainLoginTest : public ::testing::Test {
 protected:
  // Both paths against a scripted server each (a fresh log for each).
  std::pair<Outcome, Outcome> BothPop3(const std::string& script) {
    return Both(script, [](PlainLogins path, int port) {
      return OpenMailbox(path, Server("127.0.0.1", port));
    });
  }
  std::pair<Outcome, Outcome> BothSmtp(const std::string& script, const Credentials& login = {}) {
    return Both(script, [&login](PlainLogins path, int port) {
      return Send(path, Server("127.0.0.1", port), login);
    });
  }

  template <class Run>
  std::pair<Outcome, Outcome> Both(const std::string& script, const Run& run) {
    std::pair<Outcome, Outcome> outcomes;
    for (PlainLogins path : {PlainLogins::kOwn, PlainLogins::kLibrary}) {
      const ScriptedPeer peer(dir / ("peer-" + std::to_string(++peers_)), script);
      Outcome outcome = run(path, peer.port());
      outcome.commands = peer.Commands();
      (path == PlainLogins::kOwn ? outcomes.first : outcomes.second) = outcome;
    }
    return outcomes;
  }

  TempDir dir;
  int peers_ = 0;
};

struct FailureCase {
  const char* name;
  std::string script;
  MailboxLogin::Status status;
  std::string error;  // times written as "#"
};

TEST_F(PlainLoginTest, Pop3LoginsGoAndFailAsLibcurlsDo) {
  const FailureCase cases[] = {
      {"an -ERR greeting", R"({"greeting": "-ERR busy"})", MailboxLogin::Status::kConnectFailed,
       "Got unexpected pop3-server response"},
      {"a greeting that is no POP3", R"({"greeting": "SSH-2.0-OpenSSH_9.2"})",
       MailboxLogin::Status::kConnectFailed, "server response timeout"},
      {"no greeting", R"({"greeting": null})", MailboxLogin::Status::kConnectFailed,
       "server response timeout"},
      {"a refused user",
       R"({"greeting": "+OK hi", "answers": {"CAPA": ["+OK", "USER", "."],
           "USER": ["-ERR no such user"], "QUIT": ["+OK"]}})",
       MailboxLogin::Status::kLoginFailed, "-ERR no such user"},
      {"a refused password",
       R"({"greeting": "+OK hi", "answers": {"CAPA": ["+OK", "USER", "."], "USER": ["+OK"],
           "PASS": ["-ERR [AUTH] Authentication failed."], "QUIT": ["+OK"]}})",
       MailboxLogin::Status::kLoginFailed, "-ERR [AUTH] Authentication failed."},
      {"nothing a password can use",
       R"({"greeting": "+OK hi", "answers": {"CAPA": ["+OK", "TOP", "."], "QUIT": ["+OK"]}})",
       MailboxLogin::Status::kLoginFailed, "Login denied"},
      {"a refused SASL PLAIN",
       R"({"greeting": "+OK hi", "answers": {"CAPA": ["+OK", "SASL PLAIN LOGIN", "USER", "."],
           "AUTH": ["+ "], "QUIT": ["+OK"]}, "default": ["-ERR [AUTH] no."]})",
       MailboxLogin::Status::kLoginFailed, "-ERR [AUTH] no."},
      {"an early success of SASL LOGIN",
       R"({"greeting": "+OK hi", "answers": {"CAPA": ["+OK", "SASL LOGIN", "."],
           "AUTH": ["+ VXNlcm5hbWU6"], "QUIT": ["+OK"]}, "default": ["+OK"]})",
       MailboxLogin::Status::kLoginFailed, "Login denied"},
      {"a refused APOP",
       R"({"greeting": "+OK hi <1.2@host>", "answers": {"CAPA": ["+OK", "USER", "."],
           "APOP": ["-ERR apop refused"], "QUIT": ["+OK"]}})",
       MailboxLogin::Status::kLoginFailed, "-ERR apop refused"},
      {"the connection closed after the greeting", R"({"greeting": "+OK hi", "close": true})",
       MailboxLogin::Status::kConnectFailed, "response reading failed (errno: #)"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [own, library] = BothPop3(c.script);
    ExpectSame(own, library);
    EXPECT_EQ(own.status, static_cast<int>(c.status));
    EXPECT_EQ(own.failure, MailFailure::kTemporary);
    EXPECT_EQ(WithoutTimes(own.error), c.error);
  }
}

TEST_F(PlainLoginTest, Pop3ChoosesTheLoginLibcurlWould) {
  constexpr const char* kAnswers = R"("LIST": ["+OK", "."], "UIDL": ["+OK", "."],
      "QUIT": ["+OK"], "STAT": ["+OK 0 0"])";
  struct Case {
    const char* name;
    std::string greeting;
    std::string capabilities;
    std::string login_answers;
    std::string expected_login;  // the commands between CAPA and the listing
  };
  const Case cases[] = {
      {"SASL PLAIN before LOGIN", "+OK hi", R"(["+OK", "SASL LOGIN PLAIN", "USER", "."])",
       R"("AUTH": ["+ "], "AHRvdmkAc2VjcmV0": ["+OK in"])", "AUTH PLAIN\nAHRvdmkAc2VjcmV0\n"},
      {"SASL LOGIN", "+OK hi", R"(["+OK", "SASL LOGIN", "."])",
       R"("AUTH": ["+ VXNlcm5hbWU6"], "dG92aQ==": ["+ UGFzc3dvcmQ6"], "c2VjcmV0": ["+OK in"])",
       "AUTH LOGIN\ndG92aQ==\nc2VjcmV0\n"},
      {"APOP with the greeting's timestamp", "+OK hi <1896.697170952@dbc.mr.net>",
       R"(["+OK", "USER", "."])", R"("APOP": ["+OK in"])",
       "APOP tovi 645d5727b15f004b6004c1e38e008ce7\n"},
      {"USER and PASS", "+OK hi", R"(["+OK", "USER", "PIPELINING", "."])",
       R"("USER": ["+OK"], "PASS": ["+OK in"])", "USER tovi\nPASS secret\n"},
      {"USER and PASS after a refused CAPA", "+OK hi", R"(["-ERR what"])",
       R"("USER": ["+OK"], "PASS": ["+OK in"])", "USER tovi\nPASS secret\n"},
      {"no mechanism this build knows", "+OK hi", R"(["+OK", "SASL FOO BAR", "USER", "."])",
       R"("USER": ["+OK"], "PASS": ["+OK in"])", "USER tovi\nPASS secret\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = R"({"greeting": ")" + c.greeting + R"(", "answers": {"CAPA": )" +
                               c.capabilities + ", " + c.login_answers + ", " + kAnswers + "}}";
    const auto [own, library] = BothPop3(script);
    ExpectSame(own, library);
    EXPECT_EQ(own.status, static_cast<int>(MailboxLogin::Status::kLoggedIn)) << own.error;
    EXPECT_NE(own.commands.find("CAPA\n" + c.expected_login), std::string::npos) << own.commands;
  }
}

// libcurl would begin with DIGEST-MD5, which only it speaks: the program's own login says QUIT
// and leaves the whole login to libcurl, whose connection follows.
TEST_F(PlainLoginTest, AMechanismOnlyLibcurlSpeaksLeavesTheLoginToLibcurl) {
  const std::string script = R"({"greeting": "+OK hi", "answers": {
      "CAPA": ["+OK", "SASL DIGEST-MD5 PLAIN", "."], "AUTH": ["-ERR no digest today"],
      "QUIT": ["+OK"]}})";
  const auto [own, library] = BothPop3(script);
  EXPECT_EQ(own.commands, "CONNECTION\nCAPA\nQUIT\n" + library.commands);
  EXPECT_NE(library.commands.find("AUTH DIGEST-MD5"), std::string::npos) << library.commands;
  EXPECT_EQ(own.status, library.status);
  EXPECT_EQ(own.error, library.error);
}

TEST_F(PlainLoginTest, ConnectionFailuresReadAsLibcurlsOnBothProtocols) {
  const int closed = UnusedPort();
  const std::string refused = "Failed to connect to 127.0.0.1 port " + std::to_string(closed) +
                              " after # ms: Couldn't connect to server";
  for (PlainLogins path : {PlainLogins::kOwn, PlainLogins::kLibrary}) {
    SCOPED_TRACE(path == PlainLogins::kOwn ? "own" : "libcurl");
    const Outcome pop3 = OpenMailbox(path, Server("127.0.0.1", closed));
    EXPECT_EQ(WithoutTimes(pop3.error), refused);
    EXPECT_EQ(pop3.status, static_cast<int>(MailboxLogin::Status::kConnectFailed));
    EXPECT_EQ(pop3.failure, MailFailure::kTemporary);
    const Outcome smtp = Send(path, Server("127.0.0.1", closed));
    EXPECT_EQ(WithoutTimes(smtp.error), refused);
    EXPECT_EQ(smtp.failure, MailFailure::kTemporary);
    EXPECT_EQ(OpenMailbox(path, Server("x.invalid", 110)).error,
              "Could not resolve host: x.invalid");
    EXPECT_EQ(Send(path, Server("x.invalid", 25)).error, "Could not resolve host: x.invalid");
  }
}

TEST_F(PlainLoginTest, SmtpGreetingsAndLoginsGoAsLibcurlsDo) {
  constexpr const char* kMail =
      R"("MAIL": ["250 ok"], "RCPT": ["250 ok"], "DATA": ["354 go"], ".": ["250 taken"],
         "QUIT": ["221 bye"])";
  struct Case {
    const char* name;
    std::string greeting;
    std::string answers;
    Credentials login;
    bool sent;
    std::string error;
  };
  const Case cases[] = {
      {"a 554 greeting", "554 go away", "", {}, false, "Got unexpected smtp-server response: 554"},
      {"a greeting that is no SMTP", "+OK POP3 ready", "", {}, false, "server response timeout"},
      {"EHLO refused, HELO taken", "220-hi\r\n220 there",
       R"("EHLO": ["502 no"], "HELO": ["250 ok"])", kLogin, true, ""},
      {"EHLO and HELO refused",
       "220 hi",
       R"("EHLO": ["502 no"], "HELO": ["501 no"])",
       {},
       false,
       "Remote access denied: 501"},
      {"no AUTH offered to a user", "220 hi", R"("EHLO": ["250-hi", "250 PIPELINING"])", kLogin,
       true, ""},
      {"AUTH refused", "220 hi",
       R"("EHLO": ["250-hi", "250 AUTH LOGIN PLAIN"], "AUTH": ["535 5.7.8 bad"])", kLogin, false,
       "Login denied"},
      {"AUTH with nothing usable", "220 hi", R"("EHLO": ["250-hi", "250 AUTH FOO"])", kLogin, false,
       "Login denied"},
      {"AUTH LOGIN taken", "220 hi",
       R"("EHLO": ["250-hi", "250 AUTH LOGIN"], "AUTH": ["334 VXNlcm5hbWU6"],
          "dG92aQ==": ["334 UGFzc3dvcmQ6"], "c2VjcmV0": ["235 ok"])",
       kLogin, true, ""},
      {"AUTH= lines are not AUTH", "220 hi", R"("EHLO": ["250-hi", "250 AUTH=LOGIN"])", kLogin,
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The greeting goes into JSON: its line break as an escape.
    std::string greeting;
    for (char ch : c.greeting)
      greeting += ch == '\r' ? "\\r" : ch == '\n' ? "\\n" : std::string(1, ch);
    const std::string script = R"({"greeting": ")" + greeting + R"(", "answers": {)" +
                               (c.answers.empty() ? "" : c.answers + ", ") + kMail + "}}";
    const auto [own, library] = BothSmtp(script, c.login);
    ExpectSame(own, library);
    EXPECT_EQ(own.status, c.sent ? 1 : 0) << own;
    if (!c.sent) {
      EXPECT_EQ(own.failure, MailFailure::kTemporary);
    }
    EXPECT_EQ(WithoutTimes(own.error), c.error);
  }
}

// Dovecot offers "plain login xoauth2 oauthbearer"; the refused password reads the same.
TEST_F(PlainLoginTest, DovecotRefusesAWrongPasswordInTheSameWordsOnBothPaths) {
  if (const std::string why = peers::Dovecot::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  auto mailbox = peers::Dovecot::Shared().NewMailbox();
  const MailServer server = Server("127.0.0.1", peers::Dovecot::Shared().pop3_port());
  const Credentials wrong{.user = mailbox->user(), .password = "not-the-password"};
  const Outcome own = OpenMailbox(PlainLogins::kOwn, server, wrong);
  const Outcome library = OpenMailbox(PlainLogins::kLibrary, server, wrong);
  ExpectSame(own, library);
  EXPECT_EQ(own.status, static_cast<int>(MailboxLogin::Status::kLoginFailed));
  EXPECT_EQ(own.error, "-ERR [AUTH] Authentication failed.");
  const Credentials right{.user = mailbox->user(), .password = peers::Dovecot::kPassword};
  EXPECT_EQ(OpenMailbox(PlainLogins::kOwn, server, right).status,
            static_cast<int>(MailboxLogin::Status::kLoggedIn));
}

// A whole session with Dovecot (which offers PIPELINING and SASL PLAIN) gives the same mailbox
// over both paths: the count, the unique ids, the messages, and a deletion at the close.
TEST_F(PlainLoginTest, ADovecotSessionGoesTheSameOverBothPaths) {
  if (const std::string why = peers::Dovecot::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  auto mailbox = peers::Dovecot::Shared().NewMailbox();
  for (const char* subject : {"one", "two", "three"}) {
    mailbox->Add(std::string("From: a@example.jp\r\nSubject: ") + subject + "\r\n\r\nbody " +
                 subject + "\r\n");
  }
  const MailServer server = Server("127.0.0.1", peers::Dovecot::Shared().pop3_port());
  const Credentials login{.user = mailbox->user(), .password = peers::Dovecot::kPassword};
  std::vector<std::vector<std::string>> seen;
  for (PlainLogins path : {PlainLogins::kOwn, PlainLogins::kLibrary}) {
    MailboxLogin opened = MakeCurlMailTransport(path)->OpenMailbox(server, login);
    ASSERT_EQ(opened.status, MailboxLogin::Status::kLoggedIn) << opened.error;
    std::vector<std::string> found = {std::to_string(opened.count)};
    if (opened.uidls) found.insert(found.end(), opened.uidls->begin(), opened.uidls->end());
    for (int number = 1; number <= opened.count; ++number) {
      FetchedMail mail;
      ASSERT_TRUE(opened.session->Fetch(number, mail)) << opened.session->LastError();
      found.push_back(mail.subject + "|" + mail.body + "|" +
                      std::to_string(opened.session->MessageSize(number)));
    }
    seen.push_back(found);
    opened.session->Close();
  }
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0].front(), "3");
  MailboxLogin opened = MakeCurlMailTransport(PlainLogins::kOwn)->OpenMailbox(server, login);
  ASSERT_TRUE(opened.session->Delete(2));
  opened.session->Close();
  EXPECT_EQ(mailbox->Messages().size(), 2u);
}

// A refused AUTH at aiosmtpd reads the same on both paths.
TEST_F(PlainLoginTest, TheSinkRefusesAWrongSmtpPasswordInTheSameWordsOnBothPaths) {
  if (const std::string why = peers::PythonModuleUnavailable("aiosmtpd"); !why.empty()) {
    GTEST_SKIP() << why;
  }
  peers::SmtpSink sink(dir / "sink", {.auth_user = "tovi", .auth_password = "right"});
  const MailServer server = Server("127.0.0.1", sink.port());
  const Credentials wrong{.user = "tovi", .password = "wrong"};
  const Outcome own = Send(PlainLogins::kOwn, server, wrong);
  const Outcome library = Send(PlainLogins::kLibrary, server, wrong);
  ExpectSame(own, library);
  EXPECT_EQ(own.error, "Login denied");
  EXPECT_EQ(Send(PlainLogins::kOwn, server, {.user = "tovi", .password = "right"}).status, 1);
  EXPECT_EQ(sink.Count(), 1u);
}

}  // namespace
}  // namespace tovi::testing
