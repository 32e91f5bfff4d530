// Delivery that a user can trust, against real Dovecot, a POP3 server without UIDL and the SMTP
// sink: keep mode across restarts and mailbox changes, refusals and cut connections in the middle
// of a mail, the envelope sender, and mails whose own faults must not hold up the others —
// counted piece by piece at the sink: nothing lost, nothing twice.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

#include "mail/relay_fixture.h"
#include "platform/mail_transport.h"
#include "support/dovecot_server.h"
#include "support/smtp_sink.h"
#include "support/test_peers.h"

namespace tovi::testing {
namespace {

using peers::Dovecot;
using peers::PlainPop3;
using peers::SinkOptions;
using peers::SmtpSink;

// Every test has a mailbox of its own on the test process's one Dovecot, and sinks of its own.
class DeliveryServersTest : public RelayFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& why :
         {Dovecot::Unavailable(), peers::PythonModuleUnavailable("aiosmtpd")}) {
      if (!why.empty()) GTEST_SKIP() << why;
    }
    mailbox = Dovecot::Shared().NewMailbox();
    loop.set_background_grace(Milliseconds(20000));
  }
  static int Pop3Port() { return Dovecot::Shared().pop3_port(); }
  void TearDown() override {
    if (HasFailure()) std::cerr << MonitorText();
  }

  void OpenOn(int pop_port, int smtp_port, bool delete_mode) {
    Open(MakeCurlMailTransport());
    Set("POP-PORT", std::to_string(pop_port));
    Set("POPアカウント", mailbox->user());
    Set("POPパスワード", Dovecot::kPassword);
    Set("SMTP-PORT", std::to_string(smtp_port));
    Set("動作間隔", "1");
    tovi->settings().SetBool("メールの削除", delete_mode);
    tovi->settings().SetBool("詳細情報を記録したメールを追加して送信する", false);
    tovi->settings().SetBool("通し番号", false);
  }
  // The program ends (saving as it does at exit) and starts again on the same folder.
  void Restart(int pop_port, int smtp_port, bool delete_mode) {
    assembly.reset();
    tovi->Shutdown();
    tovi.reset();
    OpenOn(pop_port, smtp_port, delete_mode);
  }

  // How often each body reached the phone.
  static std::map<std::string, int> BodyCounts(const std::vector<std::string>& mails) {
    std::map<std::string, int> counts;
    for (const auto& mail : mails) ++counts[ReceivedBodyUtf8(mail)];
    return counts;
  }
  static void ExpectNoneTwice(const std::vector<std::string>& mails) {
    for (const auto& [body, count] : BodyCounts(mails)) EXPECT_EQ(count, 1) << body;
  }
  int MonitorCount(std::string_view utf8) const {
    int count = 0;
    for (const auto& line : tovi->monitor().lines()) {
      if (line.text.find(Utf8ToSjis(utf8)) != std::string::npos) ++count;
    }
    return count;
  }

  std::unique_ptr<peers::Mailbox> mailbox;
};

std::string Mail(std::string_view from, std::string_view body) {
  return JapaneseMail("ISO-2022-JP", from, "件名", body);
}

TEST_F(DeliveryServersTest, KeepModeRelaysEachMessageOnceAcrossRestartsAndMailboxChanges) {
  SmtpSink sink(dir / "smtp");
  mailbox->Add(Mail("a@example.jp", "一通目\n"));
  mailbox->Add(Mail("a@example.jp", "二通目\n"));
  OpenOn(Pop3Port(), sink.port(), false);
  tovi->StartRelay();
  EXPECT_EQ(sink.Received().size(), 2u);

  mailbox->Add(Mail("a@example.jp", "三通目\n"));
  Restart(Pop3Port(), sink.port(), false);
  tovi->StartRelay();
  EXPECT_EQ(sink.Received().size(), 3u);

  // Another program deletes the first two; a new mail comes. Only the new one is relayed.
  mailbox->RemoveFirst(2);
  mailbox->Add(Mail("a@example.jp", "四通目\n"));
  Restart(Pop3Port(), sink.port(), false);
  tovi->StartRelay();
  Tick();

  const auto mails = sink.Received();
  ASSERT_EQ(mails.size(), 4u);
  ExpectNoneTwice(mails);
  EXPECT_NE(ReceivedBodyUtf8(mails[3]).find("四通目"), std::string::npos);
  EXPECT_EQ(mailbox->Messages().size(), 2u);
  EXPECT_EQ(assembly->delivery_record().entries().size(), 2u);  // the deleted ones are dropped
}

struct RefusalCase {
  const char* name;
  SinkOptions sink;
  bool permanent;
  bool notice;  // the phone is told (the refusal is not of the phone's own address)
};

class SecondPieceRefusalTest : public DeliveryServersTest,
                               public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SecondPieceRefusalTest, StopsTheMailAtThePieceAndResumesThereWithoutRepeats) {
  SmtpSink sink(dir / "smtp", GetParam().sink);
  std::string words;
  for (int i = 1; i <= 40; ++i) words += "w" + std::to_string(i) + " ";
  mailbox->Add(Mail("a@example.jp", words + "\n"));
  mailbox->Add(Mail("b@example.jp", "後ろのメール\n"));
  OpenOn(Pop3Port(), sink.port(), true);
  Set("最大文字数", "50");

  tovi->StartRelay();
  const DeliveryEntry* entry =
      assembly->delivery_record().Find(assembly->delivery_record().entries().begin()->first);
  ASSERT_NE(entry, nullptr);
  const int pieces = entry->pieces;
  ASSERT_GE(pieces, 3);
  EXPECT_EQ(entry->accepted, 1);  // the third piece was not tried after the second failed
  EXPECT_EQ(entry->state,
            GetParam().permanent ? DeliveryState::kRefused : DeliveryState::kDeferred);
  EXPECT_EQ(mailbox->Messages().size(), GetParam().permanent ? 1u : 2u);
  const auto first = BodyCounts(sink.Received());
  EXPECT_EQ(first.count("後ろのメール\r\n"), GetParam().permanent ? 1u : 0u);
  bool notice_sent = false;
  for (const auto& mail : sink.Received()) {
    if (ReceivedHeader(mail, "Subject") == "転送できなかったメール") notice_sent = true;
  }
  EXPECT_EQ(notice_sent, GetParam().notice);

  Tick();  // a temporary failure is tried again here; a permanent one waits
  if (GetParam().permanent) {
    EXPECT_EQ(mailbox->Messages().size(), 1u);
    assembly->relay().RetryRefused();
    Tick();
  }
  EXPECT_TRUE(mailbox->Messages().empty());
  std::vector<std::string> relayed;
  for (const auto& mail : sink.Received()) {
    if (ReceivedHeader(mail, "Subject") != "転送できなかったメール") relayed.push_back(mail);
  }
  EXPECT_EQ(relayed.size(), static_cast<std::size_t>(pieces) + 1);
  ExpectNoneTwice(relayed);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SecondPieceRefusalTest,
    ::testing::Values(RefusalCase{"rcpt550", {.fail = "rcpt:2:550"}, true, false},
                      RefusalCase{"rcpt451", {.fail = "rcpt:2:451"}, false, false},
                      RefusalCase{"data554", {.fail = "data:2:554"}, true, true},
                      RefusalCase{"cut", {.cut = "data:2"}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeliveryServersTest, TheEnvelopeSenderIsErrorsToElseToviButTheHeaderFromStays) {
  SmtpSink sink(dir / "smtp");
  mailbox->Add(Mail("writer@example.com", "本文\n"));
  OpenOn(Pop3Port(), sink.port(), true);
  Set("Errors-To", "bounce@example.jp");
  tovi->StartRelay();
  mailbox->Add(Mail("writer@example.com", "二通目\n"));
  Set("Errors-To", "");
  Tick();

  const auto mails = sink.Received();
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(sink.Envelopes(),
            (std::vector<std::string>{"bounce@example.jp\tphone@mobile.example.jp",
                                      "tovi@example.jp\tphone@mobile.example.jp"}));
  for (const auto& mail : mails) EXPECT_EQ(ReceivedHeader(mail, "From"), "writer@example.com");
}

TEST_F(DeliveryServersTest, ControlCharactersInTheSenderHoldUpNothing) {
  SmtpSink sink(dir / "smtp");
  for (const char* from : {"a\tb@example.com",
                           "c\x01"
                           "d@example.com",
                           "e\x7f"
                           "f@example.com",
                           "<>"}) {
    mailbox->Add(Mail(from, std::string("from ") + from[0] + "\n"));
  }
  mailbox->Add(Mail("last@example.jp", "最後のメール\n"));
  OpenOn(Pop3Port(), sink.port(), true);
  tovi->StartRelay();

  const auto mails = sink.Received();
  ASSERT_EQ(mails.size(), 5u);
  for (const auto& mail : mails) {
    const std::string from = ReceivedHeader(mail, "From");
    for (char c : from) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << from;
  }
  EXPECT_EQ(ReceivedHeader(mails[0], "From"), "ab@example.com");
  EXPECT_EQ(ReceivedBodyUtf8(mails[4]), "最後のメール\r\n");
  EXPECT_TRUE(mailbox->Messages().empty());
}

TEST_F(DeliveryServersTest, WithoutUidlKeepModeGoesByTheReadPositionAndSaysSoOnce) {
  PlainPop3 pop3(dir / "pop");
  SmtpSink sink(dir / "smtp");
  pop3.AddMessage(Mail("a@example.jp", "一通目\n"));
  pop3.AddMessage(Mail("a@example.jp", "二通目\n"));
  OpenOn(pop3.port(), sink.port(), false);
  tovi->StartRelay();
  EXPECT_EQ(sink.Received().size(), 2u);
  Tick();
  EXPECT_EQ(sink.Received().size(), 2u);
  pop3.AddMessage(Mail("a@example.jp", "三通目\n"));
  Tick();
  ASSERT_EQ(sink.Received().size(), 3u);
  ExpectNoneTwice(sink.Received());
  EXPECT_EQ(MonitorCount("UIDLに対応していない"), 1);
  EXPECT_TRUE(assembly->delivery_record().entries().empty());

  // Without ids, delete mode relays from the first message again, as it always did.
  tovi->settings().SetBool("メールの削除", true);
  tovi->ResetReadPosition();
  Tick();
  EXPECT_EQ(pop3.Count(), 0u);
  EXPECT_EQ(sink.Received().size(), 6u);
}

}  // namespace
}  // namespace tovi::testing
