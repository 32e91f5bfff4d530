// The sender's header lines, delay, send test and POP-before-SMTP, over the folder outbox; and
// sends on the state thread over the program's own loop, against a real server.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "mail/relay_fixture.h"
#include "platform/folder_transport.h"
#include "platform/system_event_loop.h"
#include "support/smtp_sink.h"
#include "support/test_peers.h"

namespace tovi::testing {
namespace {

// Sends mail through a MailSender and checks what reaches the other side, what is logged and how
// the send counter and the loop's clock move. The fixture's tests run over a transport made of two
// folders under the test's directory, so a delivered mail can be read back as a numbered file.
// They steer the sender only through the settings and the state of those folders. The last test
// leaves the fixture aside: it builds its own Tovi, curl transport and sender on a
// SystemEventLoop, talks to an SMTP sink, and sends one mail from a timer while another send is
// under way.
class MailSenderTest : public RelayFixture, public ::testing::Test {
 protected:
  void SetUp() override { Open(MakeFolderMailTransport(dir / "mailbox", dir / "outbox")); }
  MailSender& sender() { return assembly->sender(); }
  std::vector<std::string> Outbox() const {
    std::vector<std::string> mails;
    for (int i = 1;; ++i) {
      // Files are read from 000001.eml upwards until one reads as empty, so the numbers must have
      // no gaps: with two mails sent, 000003.eml ends the list. Sixteen characters hold even the
      // largest int, whose ten digits, ".eml" and terminator take 15.
      char name[16];
      std::snprintf(name, sizeof name, "%06d.eml", i);
      std::string mail = ReadFile(dir / "outbox" / name);
      if (mail.empty()) return mails;
      mails.push_back(mail);
    }
  }
};

TEST_F(MailSenderTest, PriorityHeaderOnlyForImportantMailWhenTheSettingAllowsIt) {
  tovi->settings().SetBool("重要なメールとして送信する", true);
  // The last line carries no CRLF, so whoever places these lines in a mail has to end them.
  // Errors-To stays in place even with an empty value.
  EXPECT_EQ(sender().HeaderLines(true),
            "X-Mailer: Tovi Version 1.15 \r\nErrors-To: \r\nX-Priority: 1");
  EXPECT_EQ(sender().HeaderLines(false), "X-Mailer: Tovi Version 1.15 \r\nErrors-To: ");
  // X-Priority needs both the argument and the setting: here the argument is still true, and the
  // line is gone.
  tovi->settings().SetBool("重要なメールとして送信する", false);
  Set("Errors-To", "errors@example.jp");
  EXPECT_EQ(sender().HeaderLines(true),
            "X-Mailer: Tovi Version 1.15 \r\nErrors-To: errors@example.jp");
}

TEST_F(MailSenderTest, EverySendIsCountedAndFollowedByTheDelayEvenWhenItFails) {
  // A plain file stands where the outbox folder belongs, so no mail can be created below it and
  // the send fails.
  WriteFile(dir / "outbox", "not a folder");
  const auto start = loop.Now();
  EXPECT_FALSE(sender().SendMail({.to = "p@example.jp", .from = "a@example.jp", .body = "x\r\n"}));
  EXPECT_EQ(tovi->state().mail_count_send, 1);
  EXPECT_TRUE(Row("Delay", "10000ms 待ち"));
  // The wait is measured on the loop's own clock and must cover the full 10000 ms named in the
  // row, although nothing was sent.
  EXPECT_GE(loop.Now() - start, Milliseconds(10000));
  EXPECT_TRUE(MonitorRed("メールを送信できませんでした"));
}

TEST_F(MailSenderTest, SendTestLiftsNotSendingAndWaitsNoDelay) {
  tovi->settings().SetBool("メールを送信しない", true);
  const auto start = loop.Now();
  EXPECT_TRUE(sender().SendTest());
  // This is an exact match, so a wait of even one millisecond on the loop would fail it.
  EXPECT_EQ(loop.Now(), start);
  // The setting still reads true after the test mail went out, so the user's choice outlives the
  // send test.
  EXPECT_TRUE(tovi->settings().GetBool("メールを送信しない"));
  ASSERT_EQ(Outbox().size(), 1u);
  EXPECT_EQ(ReceivedHeader(Outbox()[0], "Subject"), "送信テスト");
  EXPECT_EQ(ReceivedHeader(Outbox()[0], "From"), "tovi <tovi@example.jp>");
  EXPECT_TRUE(Logged("送信しました"));
}

TEST_F(MailSenderTest, PopBeforeSmtpIsSkippedForTheReceiveServerAndCopiedFromIt) {
  tovi->settings().SetBool("SendBeforeRead", true);
  // After the copy, the POP-before-SMTP server equals the receive server, which is the case where
  // the extra login is left out; hence no SYS or PBS row below.
  sender().CopyReceiveSettings();
  EXPECT_EQ(tovi->settings().GetText("SendBeforeReadPopServer"), "127.0.0.1");
  EXPECT_EQ(tovi->settings().GetText("SendBeforeReadPass"), "secret");
  EXPECT_TRUE(sender().SendMail({.to = "p@example.jp", .from = "a@example.jp", .body = "x\r\n"}));
  EXPECT_FALSE(Row("SYS", "Send Before Read"));
  EXPECT_FALSE(Row("PBS", ""));

  // Another server: its failure is logged and the send goes ahead.
  Set("SendBeforeReadPopServer", "other.example.jp");
  EXPECT_TRUE(sender().SendMail({.to = "p@example.jp", .from = "a@example.jp", .body = "x\r\n"}));
  EXPECT_TRUE(Row("SYS", "Send Before Read (SBP) 処理中"));
  EXPECT_TRUE(Row("PBS", "POP Before SMTP Error"));
  EXPECT_EQ(Outbox().size(), 2u);

  // Only the mailbox folder differs from the send before, and with it in place the login runs
  // through to the disconnect row.
  std::filesystem::create_directories(dir / "mailbox");
  EXPECT_TRUE(sender().SendMail({.to = "p@example.jp", .from = "a@example.jp", .body = "x\r\n"}));
  EXPECT_TRUE(Row("PBS", "認証中"));
  EXPECT_TRUE(Row("PBS", "切断"));
}

TEST_F(MailSenderTest, IdentitiesAreNameAndAddress) {
  // Identity 3 is read from the keys ending in 3, so setting them leaves identity 1 as the fixture
  // made it.
  Set("発信者の名前3", "会社");
  Set("メール発信時のメールアドレス3", "work@example.jp");
  EXPECT_EQ(SjisToUtf8(SenderIdentity(tovi->settings(), 1)), "山田 太郎 <taro@example.jp>");
  EXPECT_EQ(SjisToUtf8(SenderIdentity(tovi->settings(), 3)), "会社 <work@example.jp>");
}

// Over the program's own loop a mail goes out on the state thread, the loop waiting on the
// server's socket and running its timers meanwhile. A timer that sends a mail of its own during
// that wait gets a connection of its own; both mails, and the one after, are accepted.
TEST(MailSenderOnTheStateThreadTest, ASendATimerStartsDuringAnExchangeGoesOverItsOwnConnection) {
  FolderFixture files;
  peers::SinkOptions options;
  options.server = peers::SinkServer::kOwnPipelining;
  // Held by pointer so that the sink outlives the try block; where the peer cannot be had, the
  // test is skipped instead of failing.
  std::unique_ptr<peers::SmtpSink> sink;
  try {
    sink = std::make_unique<peers::SmtpSink>(files.dir / "sink", options);
  } catch (const peers::PeerUnavailable& unavailable) {
    GTEST_SKIP() << unavailable.what();
  }
  SystemEventLoop loop;
  Tovi tovi(files.folder, loop, files.ui, files.secrets);
  tovi.Create();
  SettingsStore& settings = tovi.settings();
  settings.SetText("SMTPサーバー", "127.0.0.1");
  settings.SetInt("SMTP-PORT", sink->port());
  // Each send is followed by this delay, so it is set to zero to keep four sends on a real clock
  // short.
  settings.SetInt("連続送信時のディレイ", 0);
  std::shared_ptr<MailTransport> transport = MakeCurlMailTransport();
  MailSender sender(settings, tovi.monitor(), tovi.state(), loop, files.ui, transport);
  auto mail = [](const char* body) {
    return OutgoingMail{.to = "phone@mobile.example.jp", .from = "taro@example.jp", .body = body};
  };
  // The first opens the connection, on the lane.
  ASSERT_EQ(sender.Send(mail("first\r\n")), SendOutcome::kSent) << sender.last_error().text;
  // Stays empty if the timer never runs, which then fails the comparison below.
  std::optional<SendOutcome> from_timer;
  // The callback can run only when the loop does, which is inside the second Send. It holds the
  // locals by reference, so they must outlive it.
  loop.StartTimer(Milliseconds(0), false, [&] { from_timer = sender.Send(mail("timer\r\n")); });
  ASSERT_EQ(sender.Send(mail("second\r\n")), SendOutcome::kSent) << sender.last_error().text;
  EXPECT_EQ(from_timer, SendOutcome::kSent) << sender.last_error().text;
  ASSERT_EQ(sender.Send(mail("third\r\n")), SendOutcome::kSent) << sender.last_error().text;
  EXPECT_EQ(sink->Connections(), 2u);
  std::vector<std::string> bodies;
  for (const std::string& received : sink->Received()) {
    bodies.push_back(ReceivedBodyUtf8(received));
  }
  // The timer's mail started later than "second" yet is accepted before it, since the inner send
  // completes within the outer one's wait.
  EXPECT_EQ(bodies,
            (std::vector<std::string>{"first\r\n", "timer\r\n", "second\r\n", "third\r\n"}));
  EXPECT_EQ(tovi.state().mail_count_send, 4);
}

}  // namespace
}  // namespace tovi::testing
