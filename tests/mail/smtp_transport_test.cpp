// The SMTP side of the transport against a real server on 127.0.0.1: the kept connection, the
// message as it arrives, and envelope addresses that must not reach the server.

#include <gtest/gtest.h>

#include <chrono>

#include "mail/relay_fixture.h"
#include "platform/mail_transport.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"
#include "support/test_peers.h"

namespace tovi::testing {
namespace {

using peers::SinkOptions;
using peers::SmtpSink;

class SmtpTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = peers::PythonModuleUnavailable("aiosmtpd"); !why.empty()) {
      GTEST_SKIP() << why;
    }
  }

  TempDir dir;
};

MailServer SinkServer(int port) {
  MailServer server;
  server.host = "127.0.0.1";
  server.port = port;
  server.time_limit = std::chrono::seconds(10);
  return server;
}

WireMail Mail(std::string body, std::string from = "taro@example.jp") {
  WireMail mail;
  mail.to = "phone@mobile.example.jp";
  mail.from = std::move(from);
  mail.body = std::move(body);
  return mail;
}

TEST_F(SmtpTransportTest, AKeptConnectionTheServerHasClosedIsReplacedForTheNextMail) {
  SinkOptions short_idle;
  short_idle.idle_timeout_seconds = 0.5;
  SmtpSink sink(dir / "sink", short_idle);
  auto transport = MakeCurlMailTransport();
  SendError error;
  ASSERT_TRUE(transport->Send(SinkServer(sink.port()), {}, Mail("one\r\n"), error)) << error.text;
  ASSERT_TRUE(transport->Send(SinkServer(sink.port()), {}, Mail("two\r\n"), error)) << error.text;
  // Idle between two ticks, the kept connection is closed by the server.
  ASSERT_TRUE(sink.WaitForClosedConnection());
  ASSERT_TRUE(transport->Send(SinkServer(sink.port()), {}, Mail("three\r\n"), error)) << error.text;
  ASSERT_EQ(sink.Received().size(), 3u);
  EXPECT_EQ(ReceivedBodyUtf8(sink.Received()[2]), "three\r\n");
}

// Plain and after STARTTLS with AUTH: the consecutive pieces of a mail go over one connection.
TEST_F(SmtpTransportTest, ConsecutiveMailsShareOneConnection) {
  const peers::Certificate& certificate = peers::SharedCertificate();
  for (const bool secured : {false, true}) {
    SinkOptions options;
    if (secured) {
      options.starttls = &certificate;
      options.auth_user = "sender";
      options.auth_password = "pass word";
    }
    SmtpSink sink(dir / (secured ? "secured" : "plain"), options);
    MailServer server = SinkServer(sink.port());
    SmtpLogin login;
    if (secured) {
      server.security = MailSecurity::kStartTls;
      server.ca_file = certificate.cert.string();
      login = {"sender", "pass word"};
    }
    auto transport = MakeCurlMailTransport();
    SendError error;
    for (const char* body : {"1/3\r\n", "2/3\r\n", "3/3\r\n"}) {
      ASSERT_TRUE(transport->Send(server, login, Mail(body), error)) << error.text;
    }
    EXPECT_EQ(sink.Received().size(), 3u);
    EXPECT_EQ(sink.Connections(), 1u) << (secured ? "STARTTLS" : "plain");
  }
}

TEST_F(SmtpTransportTest, LinesBeginningWithADotArriveAsTheyWere) {
  SmtpSink sink(dir / "sink");
  SendError error;
  const std::string body = ".\r\n..two dots\r\n.one dot\r\nlast line";
  ASSERT_TRUE(MakeCurlMailTransport()->Send(SinkServer(sink.port()), {}, Mail(body), error))
      << error.text;
  ASSERT_EQ(sink.Received().size(), 1u);
  EXPECT_EQ(ReceivedBodyUtf8(sink.Received()[0]), body + "\r\n");
}

TEST_F(SmtpTransportTest, AnAddressThatWouldAddCommandsIsRefusedBeforeAnythingIsSent) {
  SmtpSink sink(dir / "sink");
  auto transport = MakeCurlMailTransport();
  SendError error;
  EXPECT_FALSE(transport->Send(SinkServer(sink.port()), {},
                               Mail("x\r\n", "a@example.jp\r\nRCPT TO:victim@example.jp"), error));
  EXPECT_NE(error.text.find("not a mail address"), std::string::npos) << error.text;
  // A mail without a sender goes out with the null sender.
  EXPECT_TRUE(transport->Send(SinkServer(sink.port()), {}, Mail("y\r\n", ""), error)) << error.text;
  ASSERT_EQ(sink.Received().size(), 1u);
  EXPECT_EQ(ReceivedBodyUtf8(sink.Received()[0]), "y\r\n");
}

}  // namespace
}  // namespace tovi::testing
