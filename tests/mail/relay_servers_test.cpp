// The whole relay against real servers on 127.0.0.1: Dovecot POP3 and an SMTP sink, with the
// faults a relay meets — a server down, a refused login, a refused recipient, a connection cut
// in the middle of a message — each leaving the relay polling and the mail on the server.

#include <gtest/gtest.h>

#include <iostream>

#include "mail/relay_fixture.h"
#include "platform/mail_transport.h"
#include "support/dovecot_server.h"
#include "support/loopback_port.h"
#include "support/smtp_sink.h"
#include "support/test_peers.h"

namespace tovi::testing {
namespace {

using peers::CuttingProxy;
using peers::Dovecot;
using peers::SharedCertificate;
using peers::SinkOptions;
using peers::SmtpSink;

// Every test has a mailbox of its own on the test process's one Dovecot; the tests that need
// no special SMTP server share the process's sink.
class RelayServersTest : public RelayFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& why :
         {Dovecot::Unavailable(), peers::PythonModuleUnavailable("aiosmtpd")}) {
      if (!why.empty()) GTEST_SKIP() << why;
    }
    mailbox = Dovecot::Shared().NewMailbox();
    loop.set_background_grace(Milliseconds(20000));
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << MonitorText();
  }

  static int Pop3Port() { return Dovecot::Shared().pop3_port(); }
  // The process's sink, with what the tests before received forgotten.
  static SmtpSink& SharedSink() {
    SmtpSink::Shared().Forget();
    return SmtpSink::Shared();
  }

  void OpenOn(int pop_port, int smtp_port) {
    Open(MakeCurlMailTransport());
    Set("POP-PORT", std::to_string(pop_port));
    Set("POPアカウント", mailbox->user());
    Set("POPパスワード", Dovecot::kPassword);
    Set("SMTP-PORT", std::to_string(smtp_port));
    Set("動作間隔", "1");
  }

  std::string AllBodies(const std::vector<std::string>& mails) {
    std::string all;
    for (const auto& mail : mails) all += ReceivedBodyUtf8(mail) + "\n";
    return all;
  }

  void ExpectStillPolling() {
    EXPECT_FALSE(tovi->state().receiving);
    EXPECT_TRUE(tovi->state().idle);
    EXPECT_TRUE(tovi->receive_timer().enabled());
  }

  void RelayThroughOwnSink(peers::SinkServer server, const std::string& transaction);

  std::unique_ptr<peers::Mailbox> mailbox;
};

TEST_F(RelayServersTest, DeleteModeRelaysJapaneseMailInEveryCharsetAndEmptiesTheMailbox) {
  SmtpSink& sink = SharedSink();
  mailbox->Add(
      JapaneseMail("ISO-2022-JP", "yamada@example.co.jp", "会議の件", "明日の会議は①会議室です\n"));
  mailbox->Add(
      JapaneseMail("UTF-8", "\"Sato\" <sato@example.net>", "見積書", "見積書をお送りします\n"));
  mailbox->Add(
      JapaneseMail("Shift_JIS", "suzuki@example.org", "出張", "新幹線の切符を手配しました\n"));
  OpenOn(Pop3Port(), sink.port());
  tovi->settings().SetBool("メールの削除", true);

  tovi->StartRelay();

  const auto mails = sink.Received();
  ASSERT_EQ(mails.size(), 6u);  // each mail: the detail piece and one text piece
  const std::string bodies = AllBodies(mails);
  for (const char* text : {"①会議室", "見積書をお送りします", "新幹線の切符を手配しました",
                           " 1/ 2]", "【タイトル】", "会議の件"}) {
    EXPECT_NE(bodies.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(ReceivedHeader(mails[0], "To"), "phone@mobile.example.jp");
  EXPECT_EQ(ReceivedHeader(mails[0], "From"), "yamada@example.co.jp");
  EXPECT_EQ(ReceivedHeader(mails[0], "Subject"), "会議の件");
  EXPECT_EQ(ReceivedHeader(mails[2], "From"), "sato@example.net");
  EXPECT_EQ(ReceivedHeader(mails[0], "X-Mailer"), "Tovi Version 1.15");
  EXPECT_NE(mails[0].find("\r\nErrors-To: \r\n"), std::string::npos);
  EXPECT_TRUE(mailbox->Messages().empty());
  EXPECT_EQ(tovi->state().mail_count_recv, 3);
  EXPECT_EQ(tovi->state().mail_count_send, 6);
  ExpectStillPolling();
}

TEST_F(RelayServersTest, KeepModeRelaysOnlyNewMailAndNoticesAnotherProgramsDeletions) {
  SmtpSink& sink = SharedSink();
  for (const char* word : {"一通目", "二通目", "三通目"}) {
    mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", word, std::string(word) + "\n"));
  }
  OpenOn(Pop3Port(), sink.port());
  tovi->settings().SetBool("メールの削除", false);
  tovi->settings().SetBool("詳細情報を記録したメールを追加して送信する", false);

  tovi->StartRelay();
  EXPECT_EQ(sink.Received().size(), 3u);
  EXPECT_EQ(tovi->state().next_message_no, 4);
  EXPECT_EQ(mailbox->Messages().size(), 3u);

  mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "四通目", "四通目\n"));
  Tick();
  auto mails = sink.Received();
  ASSERT_EQ(mails.size(), 4u);
  EXPECT_NE(ReceivedBodyUtf8(mails[3]).find("四通目"), std::string::npos);
  EXPECT_FALSE(Monitor("メールボックスが変更されていることを検出しました"));

  // Another mail program deletes three of the four: the relay starts again from the first.
  mailbox->RemoveFirst(3);
  Tick();
  EXPECT_TRUE(Monitor("メールボックスが変更されていることを検出しました"));
  EXPECT_TRUE(Row("検出", "Tovi以外からのメールボックスへのアクセス"));
  // The one left was relayed already: the delivery record knows it by its UIDL.
  EXPECT_EQ(sink.Received().size(), 4u);
  EXPECT_EQ(assembly->delivery_record().entries().size(), 1u);
  ExpectStillPolling();
}

TEST_F(RelayServersTest, MultipartMailRelaysItsTextAndNamesItsAttachment) {
  SmtpSink& sink = SharedSink();
  mailbox->Add(
      "From: hanako@example.net\r\nSubject: =?UTF-8?B?5re75LuY?=\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"XyZ\"\r\n\r\n"
      "preamble\r\n--XyZ\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n"
      "Content-Transfer-Encoding: "
      "quoted-printable\r\n\r\n=E8=A6=8B=E7=A9=8D=E6=9B=B8=E3=81=A7=E3=81=99\r\n"
      "--XyZ\r\nContent-Type: application/pdf\r\n"
      "Content-Disposition: attachment; filename*=UTF-8''%E8%A6%8B%E7%A9%8D.pdf\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--XyZ--\r\n");
  OpenOn(Pop3Port(), sink.port());
  tovi->settings().SetBool("メールの削除", true);

  tovi->StartRelay();

  const std::string bodies = AllBodies(sink.Received());
  EXPECT_NE(bodies.find("見積書です"), std::string::npos);
  EXPECT_NE(bodies.find("【添付ファイル】"), std::string::npos);
  EXPECT_NE(bodies.find("見積.pdf"), std::string::npos);
  EXPECT_EQ(bodies.find("JVBERi0"), std::string::npos);
}

TEST_F(RelayServersTest, ServerDownAndRefusedLoginLeaveTheRelayPollingAndTheMailInPlace) {
  SmtpSink& sink = SharedSink();
  mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "件名", "本文です\n"));
  OpenOn(Pop3Port(), sink.port());
  tovi->settings().SetBool("メールの削除", true);
  tovi->StartRelay();
  ASSERT_EQ(sink.Received().size(), 2u);

  mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "件名", "二通目です\n"));
  {
    RefusingPort down;
    Set("POP-PORT", std::to_string(down.port()));
    Tick();
    EXPECT_TRUE(Row("POP", "POPサーバーに接続できません"));
    ExpectStillPolling();
  }

  Set("POP-PORT", std::to_string(Pop3Port()));
  Set("POPパスワード", "wrong");
  Tick();
  EXPECT_TRUE(std::any_of(tovi->monitor().lines().begin(), tovi->monitor().lines().end(),
                          [](const auto& line) { return line.colour == NaviColour::kErr; }));
  EXPECT_EQ(mailbox->Messages().size(), 1u);
  ExpectStillPolling();

  Set("POPパスワード", Dovecot::kPassword);
  Tick();
  EXPECT_EQ(sink.Received().size(), 4u);
  EXPECT_TRUE(mailbox->Messages().empty());
}

TEST_F(RelayServersTest, RefusedRecipientKeepsTheMailUntilASendSucceeds) {
  SmtpSink& sink = SharedSink();
  mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "件名", "大事な本文\n"));
  OpenOn(Pop3Port(), sink.port());
  tovi->settings().SetBool("メールの削除", true);
  Set("携帯電話のメールアドレス", "refused@mobile.example.jp");

  tovi->StartRelay();
  EXPECT_TRUE(MonitorRed("メールを送信できませんでした"));
  EXPECT_TRUE(Row("SMTP", "メール送信失敗"));
  EXPECT_TRUE(MonitorRed("1通目のメールは送信を拒否されたためサーバーに残しました"));
  EXPECT_TRUE(sink.Received().empty());
  EXPECT_EQ(mailbox->Messages().size(), 1u);
  ExpectStillPolling();

  Set("携帯電話のメールアドレス", "phone@mobile.example.jp");
  Tick();
  EXPECT_EQ(sink.Received().size(), 2u);
  EXPECT_TRUE(mailbox->Messages().empty());
}

// Two mails from Dovecot through our own sink, the second refused for its recipient: each
// piece's envelope arrives as `transaction` says, the first mail is deleted, the second kept.
void RelayServersTest::RelayThroughOwnSink(peers::SinkServer server,
                                           const std::string& transaction) {
  SinkOptions options;
  options.server = server;
  options.fail = "rcpt:3:550";  // the second mail's first piece
  SmtpSink sink(dir / "sink", options);
  mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "一通目", "最初の本文\n"));
  mailbox->Add(JapaneseMail("ISO-2022-JP", "b@example.jp", "二通目", "次の本文\n"));
  OpenOn(Pop3Port(), sink.port());
  tovi->settings().SetBool("メールの削除", true);

  tovi->StartRelay();
  ASSERT_EQ(sink.Received().size(), 2u);  // the first mail: the detail piece and its text
  EXPECT_NE(AllBodies(sink.Received()).find("最初の本文"), std::string::npos);
  EXPECT_TRUE(MonitorRed("2通目のメールは送信を拒否されたためサーバーに残しました"));
  ASSERT_EQ(mailbox->Messages().size(), 1u);
  EXPECT_NE(mailbox->Messages()[0].find("b@example.jp"), std::string::npos);
  // The envelopes that reached DATA (or the last BDAT): the refused one never did.
  EXPECT_EQ(sink.Transactions(), std::vector<std::string>(2, transaction));
  ExpectStillPolling();
}

TEST_F(RelayServersTest, AServerThatOffersPipeliningGetsEachEnvelopeInOneWrite) {
  RelayThroughOwnSink(peers::SinkServer::kOwnPipelining, "together");
}

TEST_F(RelayServersTest, AServerThatOffersChunkingGetsEachMailInOneWrite) {
  RelayThroughOwnSink(peers::SinkServer::kOwnPipeliningChunking, "BDAT together");
}

TEST_F(RelayServersTest, AServerThatDoesNotOfferPipeliningGetsEachCommandAfterTheLastAnswer) {
  RelayThroughOwnSink(peers::SinkServer::kOwn, "apart");
}

// The SMTP connection opens while the first new mail is retrieved, and only for a tick that has
// mail to send: not for an empty mailbox, nor for mail already relayed, nor when nothing is sent.
TEST_F(RelayServersTest, OnlyATickWithMailToSendConnectsToTheSmtpServer) {
  SmtpSink sink(dir / "sink", {.server = peers::SinkServer::kOwn});
  OpenOn(Pop3Port(), sink.port());
  tovi->settings().SetBool("メールの削除", false);
  tovi->StartRelay();
  EXPECT_EQ(sink.Connections(), 0u);

  mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "件名", "本文\n"));
  tovi->settings().SetBool("メールを送信しない", true);
  Tick();
  EXPECT_EQ(sink.Connections(), 0u);
  EXPECT_EQ(tovi->state().mail_count_recv, 1);

  tovi->settings().SetBool("メールを送信しない", false);
  mailbox->Add(JapaneseMail("ISO-2022-JP", "b@example.jp", "二通目", "次の本文\n"));
  Tick();
  EXPECT_EQ(sink.Connections(), 1u);
  ASSERT_EQ(sink.Count(), 2u);  // the second mail: the detail piece and its text

  // A new program over the same folder: both mails are in its delivery record, and it has no
  // connection kept from before.
  assembly.reset();
  tovi.reset();
  OpenOn(Pop3Port(), sink.port());
  tovi->settings().SetBool("メールの削除", false);
  tovi->StartRelay();
  EXPECT_EQ(tovi->state().mail_count_recv, 0);
  EXPECT_EQ(sink.Connections(), 1u);
  EXPECT_EQ(sink.Count(), 2u);
  ExpectStillPolling();
}

TEST_F(RelayServersTest, ConnectionCutDuringRetrievalEndsTheTickAndKeepsTheMail) {
  SmtpSink& sink = SharedSink();
  mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "件名", std::string(4000, 'x') + "\n"));
  // Greeting, login and listing take well under 400 bytes; the message does not fit.
  CuttingProxy proxy(dir / "proxy", Pop3Port(), 400);
  OpenOn(proxy.port(), sink.port());
  tovi->settings().SetBool("メールの削除", true);

  tovi->StartRelay();
  EXPECT_TRUE(Row("POP", "RETR ERROR"));
  EXPECT_TRUE(MonitorRed("メールを取り出すことができません"));
  EXPECT_TRUE(sink.Received().empty());
  EXPECT_EQ(mailbox->Messages().size(), 1u);
  ExpectStillPolling();

  Set("POP-PORT", std::to_string(Pop3Port()));
  Tick();
  EXPECT_FALSE(sink.Received().empty());
  EXPECT_TRUE(mailbox->Messages().empty());
}

struct SecurityCase {
  const char* pop_security;
  bool pop_tls_port;
  const char* smtp_security;
};

class RelaySecurityTest : public RelayServersTest,
                          public ::testing::WithParamInterface<SecurityCase> {};

TEST_P(RelaySecurityTest, RelaysOverTlsWithTheCertificateFromCaFileAndRefusesItWithout) {
  const peers::Certificate& certificate = SharedCertificate();
  SinkOptions options;
  if (std::string(GetParam().smtp_security) == "starttls") options.starttls = &certificate;
  options.auth_user = "sender";
  options.auth_password = "pass word";
  SmtpSink sink(dir / "smtp", options);
  mailbox->Add(JapaneseMail("UTF-8", "a@example.jp", "暗号", "暗号化された本文\n"));
  OpenOn(GetParam().pop_tls_port ? Dovecot::Shared().pop3s_port() : Pop3Port(), sink.port());
  tovi->settings().SetBool("メールの削除", true);
  Set("POP-Security", GetParam().pop_security);
  Set("SMTP-Security", GetParam().smtp_security);
  Set("SMTP-AuthUser", "sender");
  Set("SMTP-AuthPass", "pass word");

  tovi->StartRelay();  // the self-signed certificate is not trusted yet
  EXPECT_TRUE(Row("POP", "POPサーバーに接続できません"));
  EXPECT_EQ(mailbox->Messages().size(), 1u);

  Set("CAFile", certificate.cert.string());
  Tick();
  const auto mails = sink.Received();
  ASSERT_FALSE(mails.empty());
  EXPECT_NE(AllBodies(mails).find("暗号化された本文"), std::string::npos);
  EXPECT_TRUE(mailbox->Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, RelaySecurityTest,
                         ::testing::Values(SecurityCase{"starttls", false, "starttls"},
                                           SecurityCase{"tls", true, "none"}));

TEST_F(RelayServersTest, ConnectionFailuresKeepTheMessageThenTheCauseThenAHint) {
  struct Case {
    const char* security;
    bool tls_port;
    const char* password;
    std::string expected;
  } cases[] = {
      {"tls", true, nullptr,
       "POPサーバーに接続できません: SSL certificate problem: self-signed certificate (hint: the "
       "server's certificate is not trusted here; give the certificate of its authority (PEM) "
       "with: tovi config set CAFile FILE)"},
      {"tls", false, nullptr,
       "(hint: TLS was spoken to a port that does not speak it; check "
       "POP-Security and POP-PORT)"},
      {"none", false, "wrong-password-1234",
       "POPサーバーがログインを拒否しました: -ERR [AUTH] Authentication failed. (hint: check "
       "POPアカウント and POPパスワード)"},
  };
  OpenOn(Pop3Port(), SharedSink().port());
  for (const Case& c : cases) {
    tovi->monitor().Clear();
    Set("POP-PORT", std::to_string(c.tls_port ? Dovecot::Shared().pop3s_port() : Pop3Port()));
    Set("POP-Security", c.security);
    Set("POPパスワード", c.password ? c.password : Dovecot::kPassword);
    tovi->StartRelay();
    const std::string monitor = MonitorText();
    EXPECT_NE(monitor.find(c.expected), std::string::npos) << monitor;
    EXPECT_EQ(monitor.find("wrong-password"), std::string::npos);
  }
}

TEST_F(RelayServersTest, WrongSmtpLoginIsAFailedSend) {
  SmtpSink sink(dir / "smtp", {.auth_user = "sender", .auth_password = "right"});
  mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "件名", "本文\n"));
  OpenOn(Pop3Port(), sink.port());
  tovi->settings().SetBool("メールの削除", true);
  Set("SMTP-AuthUser", "sender");
  Set("SMTP-AuthPass", "wrong");
  tovi->StartRelay();
  EXPECT_TRUE(MonitorRed("メールを送信できませんでした"));
  EXPECT_EQ(mailbox->Messages().size(), 1u);
}

}  // namespace
}  // namespace tovi::testing
