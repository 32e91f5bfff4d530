// Push by IMAP IDLE against the real Dovecot and SMTP sink: mail delivered while the relay idles
// goes out at the server's word, long before the fallback poll, also after the IDLE connection
// was cut; and a relay that stops ends its IDLE. The waits are for events, with a generous limit;
// virtual time stands still meanwhile, so the poll never runs.

#include <gtest/gtest.h>


#include "mail/relay_fixture.h"
#include "platform/mail_transport.h"
#include "support/child_process.h"
#include "support/dovecot_server.h"
#include "support/smtp_sink.h"
#include "support/test_peers.h"

namespace tovi::testing {
namespace {

using peers::Dovecot;
using peers::SmtpSink;

constexpr ChildWait kEventLimit = std::chrono::seconds(30);

class ImapPushTest : public ServerRelayTest {
 protected:
  void OpenOn(SmtpSink& sink) {
    Open(MakeCurlMailTransport());
    Set("ReceiveProtocol", "imap");
    Set("POP-PORT", std::to_string(Dovecot::Shared().imap_port()));
    Set("POPアカウント", mailbox->user());
    Set("POPパスワード", Dovecot::kPassword);
    Set("SMTP-PORT", std::to_string(sink.port()));
    Set("動作間隔", "60");  // the fallback poll would come only after an hour
    tovi->settings().SetInt("連続送信時のディレイ", 0);
    tovi->settings().SetBool("メールの削除", false);
    tovi->settings().SetBool("詳細情報を記録したメールを追加して送信する", false);
  }
  // Runs what the watch posts until `done`, without moving virtual time.
  bool WaitFor(const std::function<bool()>& done) {
    return WaitUntil(
        [&] {
          loop.ProcessPending();
          return done();
        },
        kEventLimit);
  }
  int RowCount(std::string_view action, std::string_view content_utf8) const {
    int count = 0;
    for (const auto& row : tovi->monitor().rows()) {
      if (row.action == action && row.content == Utf8ToSjis(content_utf8)) ++count;
    }
    return count;
  }
};

TEST_F(ImapPushTest, MailDeliveredWhileIdlingIsRelayedAtTheServersWord) {
  SmtpSink sink(dir / "smtp");
  OpenOn(sink);
  tovi->StartRelay();
  const auto started = loop.Now();
  ASSERT_TRUE(WaitFor([&] { return assembly->relay().push_active(); }));
  EXPECT_TRUE(Monitor("プッシュ受信中"));

  mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "件名", "すぐに届く\n"));
  ASSERT_TRUE(WaitFor([&] { return sink.Received().size() == 1; }));
  EXPECT_NE(ReceivedBodyUtf8(sink.Received()[0]).find("すぐに届く"), std::string::npos);
  EXPECT_EQ(RowCount("IDLE", "新着メールの知らせ"), 1);
  EXPECT_LT(loop.Now() - started, std::chrono::minutes(60));  // no poll came between

  mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "件名", "二通目\n"));
  ASSERT_TRUE(WaitFor([&] { return sink.Received().size() == 2; }));
  for (const std::string& flags : mailbox->Flags()) EXPECT_EQ(flags, "");

  tovi->StopRelay();
  EXPECT_FALSE(assembly->relay().push_active());
  EXPECT_EQ(RowCount("IDLE", "プッシュ受信終了"), 1);
}

TEST_F(ImapPushTest, AConnectionCutDuringIdleIsTakenUpAgain) {
  SmtpSink sink(dir / "smtp");
  OpenOn(sink);
  tovi->StartRelay();
  ASSERT_TRUE(WaitFor([&] { return assembly->relay().push_active(); }));

  ASSERT_TRUE(Dovecot::Shared().Kick(mailbox->user()));
  ASSERT_TRUE(WaitFor([&] { return RowCount("IDLE", "再接続待ち") == 1; }));
  EXPECT_TRUE(Monitor("プッシュ受信の接続が切れました"));
  ASSERT_TRUE(WaitFor([&] { return RowCount("IDLE", "プッシュ受信開始") == 2; }));

  mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "件名", "切れた後のメール\n"));
  ASSERT_TRUE(WaitFor([&] { return sink.Received().size() == 1; }));
  EXPECT_NE(ReceivedBodyUtf8(sink.Received()[0]).find("切れた後のメール"), std::string::npos);
}

TEST_F(ImapPushTest, WithoutIdleOrOverPop3NothingWatches) {
  SmtpSink sink(dir / "smtp");
  OpenOn(sink);
  tovi->settings().SetBool("IMAP-Idle", false);
  tovi->StartRelay();
  loop.ProcessPending();
  EXPECT_EQ(RowCount("IDLE", "プッシュ受信開始"), 0);
  tovi->StopRelay();

  Set("ReceiveProtocol", "pop3");
  Set("POP-PORT", std::to_string(Dovecot::Shared().pop3_port()));
  tovi->settings().SetBool("IMAP-Idle", true);
  tovi->StartRelay();
  loop.ProcessPending();
  EXPECT_FALSE(assembly->relay().push_active());
  EXPECT_FALSE(Monitor("プッシュ受信"));
}

}  // namespace
}  // namespace tovi::testing
