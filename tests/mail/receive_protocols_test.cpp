// The receive cycle over both receive protocols against the same real Dovecot and SMTP sink:
// delete and keep mode, a mailbox changed by another program, the phone's stop and resume, the
// too-many guard; over IMAP also that keep mode leaves every flag as it was (unless asked to mark
// relayed mail read) and TLS as for POP3.

#include <gtest/gtest.h>

#include <map>

#include "mail/relay_fixture.h"
#include "platform/mail_transport.h"
#include "support/dovecot_server.h"
#include "support/smtp_sink.h"
#include "support/test_peers.h"

namespace tovi::testing {
namespace {

using peers::Dovecot;
using peers::SmtpSink;

struct Protocol {
  const char* name;  // the ReceiveProtocol setting
  bool imap;
};

class ReceiveProtocolTest : public ServerRelayTest, public ::testing::WithParamInterface<Protocol> {
 protected:
  static int ReceivePort() {
    return GetParam().imap ? Dovecot::Shared().imap_port() : Dovecot::Shared().pop3_port();
  }

  void OpenOn(SmtpSink& sink, bool delete_mode) {
    Open(MakeCurlMailTransport());
    Set("ReceiveProtocol", GetParam().name);
    Set("POP-PORT", std::to_string(ReceivePort()));
    Set("POPアカウント", mailbox->user());
    Set("POPパスワード", Dovecot::kPassword);
    Set("SMTP-PORT", std::to_string(sink.port()));
    Set("動作間隔", "1");
    Set("Tovi起動文字", "#");
    Set("制御用パスワード", "pw");
    tovi->settings().SetBool("メールの削除", delete_mode);
    tovi->settings().SetBool("詳細情報を記録したメールを追加して送信する", false);
    tovi->settings().SetBool("通し番号", false);
  }
  // The program ends (saving as it does at exit) and starts again on the same folder.
  void Restart(SmtpSink& sink, bool delete_mode) {
    assembly.reset();
    tovi->Shutdown();
    tovi.reset();
    OpenOn(sink, delete_mode);
  }

  void Add(std::string_view from, std::string_view body) {
    mailbox->Add(JapaneseMail("ISO-2022-JP", from, "件名", body));
  }
  // How often each body reached the phone.
  static std::map<std::string, int> Bodies(const std::vector<std::string>& mails) {
    std::map<std::string, int> counts;
    for (const auto& mail : mails) ++counts[ReceivedBodyUtf8(mail)];
    return counts;
  }
  // Dovecot's POP3 server marks what it sends as read itself; over IMAP nothing may change.
  void ExpectFlagsUntouchedOverImap() {
    if (!GetParam().imap) return;
    for (const std::string& flags : mailbox->Flags()) EXPECT_EQ(flags, "");
  }
};

TEST_P(ReceiveProtocolTest, DeleteModeRelaysEveryMailOnceAndEmptiesTheMailbox) {
  SmtpSink sink(dir / "smtp");
  Add("a@example.jp", "一通目\n");
  Add("b@example.jp", "二通目\n");
  OpenOn(sink, true);

  tovi->StartRelay();
  EXPECT_EQ(sink.Received().size(), 2u);
  EXPECT_TRUE(mailbox->Messages().empty());

  Add("c@example.jp", "三通目\n");
  Tick();
  const auto bodies = Bodies(sink.Received());
  EXPECT_EQ(bodies.size(), 3u);
  for (const auto& [body, count] : bodies) EXPECT_EQ(count, 1) << body;
  EXPECT_TRUE(mailbox->Messages().empty());
  EXPECT_TRUE(tovi->receive_timer().enabled());
}

TEST_P(ReceiveProtocolTest, KeepModeRelaysEachMailOnceAcrossRestartsAndMailboxChanges) {
  SmtpSink sink(dir / "smtp");
  for (const char* body : {"一通目\n", "二通目\n", "三通目\n"}) Add("a@example.jp", body);
  OpenOn(sink, false);
  tovi->StartRelay();
  EXPECT_EQ(sink.Received().size(), 3u);
  EXPECT_EQ(tovi->state().next_message_no, 4);

  // Another program deletes two and a new mail comes: fewer messages than were read.
  mailbox->RemoveFirst(2);
  Add("a@example.jp", "四通目\n");
  Tick();
  EXPECT_TRUE(Monitor("メールボックスが変更されていることを検出しました"));
  EXPECT_EQ(sink.Received().size(), 4u);

  Restart(sink, false);
  tovi->StartRelay();
  Add("a@example.jp", "五通目\n");
  Tick();
  const auto mails = sink.Received();
  ASSERT_EQ(mails.size(), 5u);
  for (const auto& [body, count] : Bodies(mails)) EXPECT_EQ(count, 1) << body;
  EXPECT_NE(ReceivedBodyUtf8(mails[4]).find("五通目"), std::string::npos);
  EXPECT_EQ(mailbox->Messages().size(), 3u);
  EXPECT_EQ(assembly->delivery_record().entries().size(), 3u);
  ExpectFlagsUntouchedOverImap();  // \Seen above all: the user's other programs still show them new
}

TEST_P(ReceiveProtocolTest, StopAndResumeCommandsAreTheOnlyMailsDeletedInKeepMode) {
  SmtpSink sink(dir / "smtp");
  Add("a@example.jp", "一通目\n");
  Add("phone@mobile.example.jp", "#S pw\n");
  Add("a@example.jp", "三通目\n");
  OpenOn(sink, false);

  tovi->StartRelay();
  EXPECT_TRUE(tovi->state().command_stopped);
  ASSERT_EQ(sink.Received().size(), 2u);  // the first mail and the stop command's reply
  EXPECT_EQ(mailbox->Messages().size(), 2u);

  Add("phone@mobile.example.jp", "#S please\n");
  Tick();
  EXPECT_TRUE(tovi->state().command_stopped);
  Add("phone@mobile.example.jp", "  #s\r\n");
  Tick();
  EXPECT_FALSE(tovi->state().command_stopped);
  EXPECT_TRUE(Monitor("Tovi動作再開コマンドを受信しました"));
  EXPECT_EQ(mailbox->Messages().size(), 3u);

  Tick();
  const auto bodies = Bodies(sink.Received());
  EXPECT_EQ(bodies.count("三通目\r\n"), 1u);
  EXPECT_EQ(bodies.count("一通目\r\n"), 1u);
}

TEST_P(ReceiveProtocolTest, TooManyMessagesAreLeftAloneUnlessTheUserGoesOn) {
  SmtpSink sink(dir / "smtp");
  for (int i = 0; i < 34; ++i) Add("a@example.jp", "本文" + std::to_string(i) + "\n");
  OpenOn(sink, true);
  Set("最大分割数", "3");
  tovi->settings().SetInt("連続送信時のディレイ", 0);

  tovi->StartRelay();
  EXPECT_TRUE(Logged("最大で102通のメールが"));
  EXPECT_FALSE(tovi->state().running);
  EXPECT_EQ(mailbox->Messages().size(), 34u);
  EXPECT_TRUE(sink.Received().empty());

  ui.set_affirmative(true);  // tovi run --yes
  tovi->StartRelay();
  EXPECT_EQ(Bodies(sink.Received()).size(), 34u);
  EXPECT_TRUE(mailbox->Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Protocols, ReceiveProtocolTest,
                         ::testing::Values(Protocol{"pop3", false}, Protocol{"imap", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class ImapReceiveTest : public ReceiveProtocolTest {};

TEST_P(ImapReceiveTest, MarkSeenMarksOnlyTheRelayedMailRead) {
  SmtpSink sink(dir / "smtp", {.fail = "rcpt:2:550"});
  Add("a@example.jp", "一通目\n");
  Add("b@example.jp", "二通目\n");
  OpenOn(sink, false);
  tovi->settings().SetBool("IMAP-MarkSeen", true);

  tovi->StartRelay();
  const std::vector<std::string> flags = mailbox->Flags();
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags[0], "S");
  EXPECT_EQ(flags[1], "");  // refused by the SMTP server: not relayed, not read
}

TEST_P(ImapReceiveTest, AMailLargerThanTheLimitIsReadOnlyAsFarAsTheLimit) {
  SmtpSink sink(dir / "smtp");
  Add("a@example.jp", "始めの行\n" + std::string(20000, 'x') + "\n終わりの行\n");
  OpenOn(sink, true);
  Set("MaxMailBytes", "4000");
  Set("最大文字数", "100000");
  tovi->StartRelay();
  ASSERT_EQ(sink.Received().size(), 1u);
  const std::string body = ReceivedBodyUtf8(sink.Received()[0]);
  EXPECT_NE(body.find("【大きなメール("), std::string::npos) << body.substr(0, 200);
  EXPECT_NE(body.find("始めの行"), std::string::npos);
  EXPECT_EQ(body.find("終わりの行"), std::string::npos);
  EXPECT_LT(body.size(), 4000u);
  EXPECT_TRUE(mailbox->Messages().empty());
}

TEST_P(ImapReceiveTest, AFolderThatIsNotThereIsNamedInRed) {
  SmtpSink sink(dir / "smtp");
  Add("a@example.jp", "一通目\n");
  OpenOn(sink, true);
  Set("IMAP-Folder", "NoSuchFolder");
  tovi->StartRelay();
  EXPECT_TRUE(MonitorRed("the IMAP folder NoSuchFolder cannot be selected"));
  EXPECT_EQ(mailbox->Messages().size(), 1u);
  EXPECT_TRUE(tovi->receive_timer().enabled());
}

TEST_P(ImapReceiveTest, RelaysOverStartTlsAndTlsWithTheCertificateFromCaFile) {
  SmtpSink sink(dir / "smtp");
  OpenOn(sink, true);
  const struct {
    const char* security;
    int port;
  } cases[] = {{"starttls", Dovecot::Shared().imap_port()},
               {"tls", Dovecot::Shared().imaps_port()}};
  for (const auto& c : cases) {
    Add("a@example.jp", std::string(c.security) + "\n");
    Set("POP-Security", c.security);
    Set("POP-PORT", std::to_string(c.port));
    Set("CAFile", "");
    tovi->StartRelay();  // the self-signed certificate is not trusted yet
    EXPECT_TRUE(MonitorRed("certificate")) << c.security;
    EXPECT_EQ(mailbox->Messages().size(), 1u);

    Set("CAFile", peers::SharedCertificate().cert.string());
    Tick();
    EXPECT_TRUE(mailbox->Messages().empty()) << c.security;
  }
  EXPECT_EQ(sink.Received().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Imap, ImapReceiveTest, ::testing::Values(Protocol{"imap", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovi::testing
