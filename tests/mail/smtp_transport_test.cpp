// The SMTP side of the transport against a real server on 127.0.0.1: the kept connection, the
// message as it arrives, envelope addresses that must not reach the server, and MAIL, RCPT and
// DATA in one write to a server that offers PIPELINING (and one by one to any other).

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
    Credentials login;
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

struct ServerKind {
  peers::SinkServer server;
  const char* name;
  const char* transaction;  // how the envelope of each mail arrives at our own server
};
constexpr ServerKind kServerKinds[] = {
    {peers::SinkServer::kOwnPipelining, "our own, PIPELINING offered", "together"},
    {peers::SinkServer::kOwn, "our own, PIPELINING not offered", "apart"},
    {peers::SinkServer::kAiosmtpd, "aiosmtpd", nullptr},
};

TEST_F(SmtpTransportTest, TheEnvelopeGoesInOneWriteOnlyToAServerThatOffersPipelining) {
  for (const ServerKind& kind : kServerKinds) {
    SinkOptions options;
    options.server = kind.server;
    SmtpSink sink(dir / kind.name, options);
    auto transport = MakeCurlMailTransport();
    SendError error;
    for (const char* body : {"1/2\r\n", ".2/2\r\n"}) {
      ASSERT_TRUE(transport->Send(SinkServer(sink.port()), {}, Mail(body), error))
          << kind.name << ": " << error.text;
    }
    ASSERT_EQ(sink.Received().size(), 2u) << kind.name;
    EXPECT_EQ(ReceivedBodyUtf8(sink.Received()[1]), ".2/2\r\n") << kind.name;
    EXPECT_EQ(sink.Envelopes(),
              std::vector<std::string>(2, "taro@example.jp\tphone@mobile.example.jp"))
        << kind.name;
    EXPECT_EQ(sink.Connections(), 1u) << kind.name;
    if (kind.transaction) {
      EXPECT_EQ(sink.Transactions(), std::vector<std::string>(2, kind.transaction)) << kind.name;
    }
  }
}

// Whether the envelope went in one write or not, a refusal is told apart the same way, and the
// next mail goes out on a fresh connection.
TEST_F(SmtpTransportTest, RefusalsAreToldApartTheSameWayWithAndWithoutPipelining) {
  struct Case {
    const char* fail;  // the sink's injected answer, "" for none
    const char* to;
    MailFailure kind;
    bool recipient_refused;
    const char* text;
  };
  const Case cases[] = {
      {"", "refused@mobile.example.jp", MailFailure::kPermanent, true, "RCPT TO refused: 550"},
      {"rcpt:1:550", "phone@mobile.example.jp", MailFailure::kPermanent, true,
       "RCPT TO refused: 550"},
      {"rcpt:1:451", "phone@mobile.example.jp", MailFailure::kTemporary, true,
       "RCPT TO refused: 451"},
      {"data:1:554", "phone@mobile.example.jp", MailFailure::kPermanent, false,
       "the message refused: 554"},
      {"data:1:452", "phone@mobile.example.jp", MailFailure::kTemporary, false,
       "the message refused: 452"},
  };
  int round = 0;
  for (const ServerKind& kind : kServerKinds) {
    for (const Case& c : cases) {
      SinkOptions options;
      options.server = kind.server;
      options.fail = c.fail;
      SmtpSink sink(dir / std::to_string(++round), options);
      auto transport = MakeCurlMailTransport();
      WireMail refused = Mail("refused\r\n");
      refused.to = c.to;
      SendError error;
      EXPECT_FALSE(transport->Send(SinkServer(sink.port()), {}, refused, error));
      const std::string label = std::string(kind.name) + ", " + c.fail + " " + c.to;
      EXPECT_EQ(error.kind, c.kind) << label;
      EXPECT_EQ(error.recipient_refused, c.recipient_refused) << label;
      EXPECT_NE(error.text.find(c.text), std::string::npos) << label << ": " << error.text;
      ASSERT_TRUE(transport->Send(SinkServer(sink.port()), {}, Mail("next\r\n"), error))
          << label << ": " << error.text;
      ASSERT_EQ(sink.Received().size(), 1u) << label;
      EXPECT_EQ(ReceivedBodyUtf8(sink.Received()[0]), "next\r\n") << label;
      EXPECT_EQ(sink.Connections(), 2u) << label;
    }
  }
}

}  // namespace
}  // namespace tovi::testing
