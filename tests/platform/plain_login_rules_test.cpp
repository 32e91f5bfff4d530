// When the transport logs in to a server itself and when it leaves that to libcurl: TLS, a token
// command, a line break in the login, and a proxy variable libcurl would read for the scheme
// (lower or upper case, or the one for all schemes) each leave it to libcurl.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/plain_login.h"

namespace tovi {
namespace {

const char* const kProxyVariables[] = {"all_proxy",  "ALL_PROXY",  "pop3_proxy", "POP3_PROXY",
                                       "smtp_proxy", "SMTP_PROXY", "http_proxy", "HTTPS_PROXY"};

class PlainLoginRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kProxyVariables) ::unsetenv(name);
  }
  void TearDown() override { SetUp(); }

  MailServer server_ = [] {
    MailServer server;
    server.host = "127.0.0.1";
    server.port = 110;
    return server;
  }();
  Credentials login_{.user = "tovi", .password = "secret"};
};

TEST_F(PlainLoginRulesTest, APlainServerWithAPasswordIsReachedWithoutLibcurl) {
  EXPECT_TRUE(MayLogInPlainly(server_, login_, "pop3"));
  EXPECT_TRUE(ReachedWithoutLibcurl(server_, login_, false));
  EXPECT_TRUE(ReachedWithoutLibcurl(server_, {}, true));
}

TEST_F(PlainLoginRulesTest, TlsATokenImapAndLineBreaksAreLeftToLibcurl) {
  MailServer tls = server_;
  tls.security = MailSecurity::kTls;
  MailServer starttls = server_;
  starttls.security = MailSecurity::kStartTls;
  MailServer imap = server_;
  imap.protocol = ReceiveProtocol::kImap;
  EXPECT_FALSE(ReachedWithoutLibcurl(tls, login_, false));
  EXPECT_FALSE(ReachedWithoutLibcurl(starttls, login_, true));
  EXPECT_FALSE(ReachedWithoutLibcurl(imap, login_, false));
  EXPECT_FALSE(ReachedWithoutLibcurl(server_, {.user = "tovi", .token_command = "x"}, false));
  EXPECT_FALSE(ReachedWithoutLibcurl(server_, {.user = "tovi\r\nDELE 1"}, false));
  EXPECT_FALSE(ReachedWithoutLibcurl(server_, {.user = "tovi", .password = "a\nb"}, true));
  EXPECT_FALSE(
      ReachedWithoutLibcurl(server_, {.user = "tovi", .password = std::string(1, '\0')}, true));
}

TEST_F(PlainLoginRulesTest, AProxyVariableLibcurlWouldReadLeavesTheLoginToIt) {
  struct Case {
    const char* variable;
    bool pop3_plain;
    bool smtp_plain;
  };
  const Case cases[] = {
      {"all_proxy", false, false}, {"ALL_PROXY", false, false}, {"pop3_proxy", false, true},
      {"POP3_PROXY", false, true}, {"smtp_proxy", true, false}, {"SMTP_PROXY", true, false},
      {"http_proxy", true, true},  {"HTTPS_PROXY", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    // Even empty: whether libcurl then uses one is its own to decide.
    ::setenv(c.variable, "", 1);
    EXPECT_EQ(ReachedWithoutLibcurl(server_, login_, false), c.pop3_plain);
    EXPECT_EQ(ReachedWithoutLibcurl(server_, login_, true), c.smtp_plain);
    ::unsetenv(c.variable);
  }
}

TEST(LocalHostNameTest, IsTheMachinesNameUpToItsFirstDot) {
  char name[256] = {};
  ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
  std::string expected = name;
  expected = expected.substr(0, expected.find('.'));
  EXPECT_EQ(LocalHostName(), expected.empty() ? "localhost" : expected);
}

TEST(ChallengeTextTest, SkipsThePrefixAndTheBlanksAroundTheText) {
  EXPECT_EQ(ChallengeText("+ VXNlcm5hbWU6", 2), "VXNlcm5hbWU6");
  EXPECT_EQ(ChallengeText("334  abc \t", 4), "abc");
  EXPECT_EQ(ChallengeText("+", 2), "");
  EXPECT_EQ(ChallengeText("334 ", 4), "");
  EXPECT_EQ(ChallengeText("+x", 2), "");
}

TEST(CommandLineTest, JoinsThePartsAndEndsTheLine) {
  EXPECT_EQ(CommandLine({"PASS ", "secret"}), "PASS secret\r\n");
  EXPECT_EQ(CommandLine({}), "\r\n");
}

}  // namespace
}  // namespace tovi
