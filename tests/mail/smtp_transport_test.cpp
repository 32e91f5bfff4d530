// The SMTP side of the transport against a real server on 127.0.0.1: the kept connection, the
// message as it arrives, envelope addresses that must not reach the server, MAIL, RCPT and
// DATA in one write to a server that offers PIPELINING (and one by one to any other), and a
// mail sent over the kept connection on the caller's thread through a wait it lends.

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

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

// A wait that counts itself and polls on the calling thread; it may start something of its own
// at its first wait.
class PollingWaiter : public SocketWaiter {
 public:
  int PollSocket(int socket, short events, std::chrono::milliseconds timeout) override {
    ++waits;
    if (std::function<void()> first = std::exchange(at_first_wait, nullptr)) first();
    pollfd watched{socket, events, 0};
    return ::poll(&watched, 1, static_cast<int>(timeout.count()));
  }

  int waits = 0;
  std::function<void()> at_first_wait;
};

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
    {peers::SinkServer::kOwnPipeliningChunking, "our own, PIPELINING and CHUNKING offered",
     "BDAT together"},
    {peers::SinkServer::kOwnChunking, "our own, CHUNKING without PIPELINING", "BDAT apart"},
    {peers::SinkServer::kAiosmtpd, "aiosmtpd", nullptr},
};

// Over the program's own login and over libcurl's alike: each reads PIPELINING and CHUNKING from
// the EHLO answer.
TEST_F(SmtpTransportTest, TheMailGoesInAsFewWritesAsTheServerAllows) {
  for (PlainLogins path : {PlainLogins::kOwn, PlainLogins::kLibrary}) {
    for (const ServerKind& kind : kServerKinds) {
      SCOPED_TRACE(path == PlainLogins::kOwn ? "own login" : "libcurl's login");
      SinkOptions options;
      options.server = kind.server;
      SmtpSink sink(dir / (kind.name + std::string(path == PlainLogins::kOwn ? "-own" : "")),
                    options);
      auto transport = MakeCurlMailTransport(path);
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
  for (const bool over_kept : {false, true}) {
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
        const std::string label = std::string(kind.name) + ", " + c.fail + " " + c.to +
                                  (over_kept ? ", over the kept connection" : "");
        if (over_kept) {
          transport->ConnectAhead(SinkServer(sink.port()), {});
          PollingWaiter waiter;
          EXPECT_EQ(transport->SendOverKeptConnection(SinkServer(sink.port()), {}, refused, error,
                                                      waiter),
                    std::optional<bool>(false))
              << label;
        } else {
          EXPECT_FALSE(transport->Send(SinkServer(sink.port()), {}, refused, error));
        }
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
}

// Over the connection kept open, a mail's exchange runs on the caller's thread and every wait
// for the server goes through the waiter it lends; without one open (or when the server has
// closed it) nothing is sent and Send opens one.
TEST_F(SmtpTransportTest, AMailGoesOverTheKeptConnectionThroughTheLentWaitOnlyWhenOneIsOpen) {
  for (const ServerKind& kind : kServerKinds) {
    SinkOptions options;
    options.server = kind.server;
    // Only aiosmtpd closes idle connections.
    const bool closes_idle = kind.server == peers::SinkServer::kAiosmtpd;
    if (closes_idle) options.idle_timeout_seconds = 1;
    SmtpSink sink(dir / kind.name, options);
    const MailServer server = SinkServer(sink.port());
    auto transport = MakeCurlMailTransport();
    PollingWaiter waiter;
    SendError error;
    EXPECT_EQ(transport->SendOverKeptConnection(server, {}, Mail("0\r\n"), error, waiter),
              std::nullopt)
        << kind.name;
    EXPECT_EQ(sink.Connections(), 0u) << kind.name;
    transport->ConnectAhead(server, {});
    EXPECT_EQ(transport->SendOverKeptConnection(server, {}, Mail("1\r\n"), error, waiter),
              std::optional<bool>(true))
        << kind.name << ": " << error.text;
    const int waits = waiter.waits;
    // The message goes after the envelope's answers, or with the envelope by BDAT in one write.
    const int least_waits = kind.server == peers::SinkServer::kOwnPipeliningChunking ? 1 : 2;
    EXPECT_GE(waits, least_waits) << kind.name << ": the answers to what was sent";
    ASSERT_TRUE(transport->Send(server, {}, Mail("2\r\n"), error)) << error.text;
    EXPECT_EQ(waiter.waits, waits) << kind.name << ": Send waits on its own";
    EXPECT_EQ(transport->SendOverKeptConnection(server, {}, Mail(".3\r\n"), error, waiter),
              std::optional<bool>(true))
        << kind.name << ": " << error.text;
    EXPECT_EQ(sink.Connections(), 1u) << kind.name;
    std::vector<std::string> received = sink.Received();
    ASSERT_EQ(received.size(), 3u) << kind.name;
    EXPECT_EQ(ReceivedBodyUtf8(received[0]), "1\r\n") << kind.name;
    EXPECT_EQ(ReceivedBodyUtf8(received[2]), ".3\r\n") << kind.name;
    if (!closes_idle) continue;
    ASSERT_TRUE(sink.WaitForClosedConnection()) << kind.name;
    EXPECT_EQ(transport->SendOverKeptConnection(server, {}, Mail("4\r\n"), error, waiter),
              std::nullopt)
        << kind.name;
    ASSERT_TRUE(transport->Send(server, {}, Mail("4\r\n"), error)) << error.text;
    received = sink.Received();
    ASSERT_EQ(received.size(), 4u) << kind.name;
    EXPECT_EQ(ReceivedBodyUtf8(received[3]), "4\r\n") << kind.name;
    EXPECT_EQ(sink.Connections(), 2u) << kind.name;
  }
}

// After STARTTLS and AUTH the same, with the lent wait for the answers that are not in yet.
TEST_F(SmtpTransportTest, AMailGoesOverAKeptStartTlsConnectionWithTheLentWait) {
  const peers::Certificate& certificate = peers::SharedCertificate();
  SinkOptions options;
  options.starttls = &certificate;
  options.auth_user = "sender";
  options.auth_password = "pass word";
  SmtpSink sink(dir / "secured", options);
  MailServer server = SinkServer(sink.port());
  server.security = MailSecurity::kStartTls;
  server.ca_file = certificate.cert.string();
  const Credentials login{"sender", "pass word"};
  auto transport = MakeCurlMailTransport();
  transport->ConnectAhead(server, login);
  PollingWaiter waiter;
  SendError error;
  for (const char* body : {"1/2\r\n", "2/2\r\n"}) {
    EXPECT_EQ(transport->SendOverKeptConnection(server, login, Mail(body), error, waiter),
              std::optional<bool>(true))
        << error.text;
  }
  // How many of the answers are waited for is the scheduler's: over TLS a read is tried before
  // any wait, and under load the server has often answered by then. That the waits go through
  // the lent wait is the plain connection's test above, where every answer is waited for.
  EXPECT_EQ(sink.Connections(), 1u);
  const std::vector<std::string> received = sink.Received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(ReceivedBodyUtf8(received[1]), "2/2\r\n");
}

// A send started while a mail's exchange over the kept connection waits for the server (a
// timer of the state thread's loop, say) cannot share the connection: it goes over one of its
// own, and the kept one carries on with the mail it is in.
TEST_F(SmtpTransportTest, ASendStartedWhileTheKeptConnectionWaitsGoesOverAConnectionOfItsOwn) {
  SinkOptions options;
  options.server = peers::SinkServer::kOwnPipelining;
  SmtpSink sink(dir / "sink", options);
  const MailServer server = SinkServer(sink.port());
  auto transport = MakeCurlMailTransport();
  transport->ConnectAhead(server, {});
  bool nested_sent = false;
  SendError nested_error;
  PollingWaiter waiter;
  waiter.at_first_wait = [&] {
    nested_sent = transport->Send(server, {}, Mail("nested\r\n"), nested_error);
  };
  SendError error;
  EXPECT_EQ(transport->SendOverKeptConnection(server, {}, Mail("outer\r\n"), error, waiter),
            std::optional<bool>(true))
      << error.text;
  EXPECT_TRUE(nested_sent) << nested_error.text;
  EXPECT_EQ(sink.Connections(), 2u);
  EXPECT_EQ(transport->SendOverKeptConnection(server, {}, Mail("after\r\n"), error, waiter),
            std::optional<bool>(true))
      << error.text;
  EXPECT_EQ(sink.Connections(), 2u);
  std::vector<std::string> bodies;
  for (const std::string& mail : sink.Received()) bodies.push_back(ReceivedBodyUtf8(mail));
  std::sort(bodies.begin(), bodies.end());
  EXPECT_EQ(bodies, (std::vector<std::string>{"after\r\n", "nested\r\n", "outer\r\n"}));
}

}  // namespace
}  // namespace tovi::testing
