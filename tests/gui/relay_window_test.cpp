// Start and stop through the window's buttons against real Dovecot POP3 and SMTP servers on
// 127.0.0.1: mail reaches the sink, the counters and the monitor follow, closing the window
// during a relay finishes the current mail and leaves the rest on the server.

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "gui/basic_settings_page.h"
#include "gui/monitor_page.h"
#include "gui/tray_icon.h"
#include "support/dovecot_server.h"
#include "support/smtp_sink.h"
#include "support/test_peers.h"
#include "window_fixture.h"

namespace tovi {
namespace {

using testing::peers::Dovecot;
using testing::peers::SmtpSink;

std::string PlainMail(const std::string& subject, const std::string& body) {
  return "From: sender@example.org\r\nTo: tovi@example.jp\r\nSubject: " + subject +
         "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + body +
         "\r\n";
}

// Every test has a mailbox of its own on the test process's one Dovecot.
class RelayWindowTest : public ::testing::Test, public testing::WindowFixture {
 protected:
  void SetUp() override {
    for (const std::string& why :
         {Dovecot::Unavailable(), testing::peers::PythonModuleUnavailable("aiosmtpd")}) {
      if (!why.empty()) GTEST_SKIP() << why;
    }
    mailbox = Dovecot::Shared().NewMailbox();
  }

  void OpenOn(int pop_port, int smtp_port, int send_delay_seconds) {
    Open();
    SettingsStore& s = settings();
    s.SetText("POPサーバー", "127.0.0.1");
    s.SetText("POP-PORT", std::to_string(pop_port));
    s.SetText("POPアカウント", mailbox->user());
    s.SetText("POPパスワード", Dovecot::kPassword);
    s.SetText("SMTPサーバー", "127.0.0.1");
    s.SetText("SMTP-PORT", std::to_string(smtp_port));
    s.SetText("SMTPアカウント", "tovi");
    s.SetText("携帯電話のメールアドレス", "phone@mobile.example.jp");
    s.SetText("Toviメールアドレス", "tovi@example.jp");
    s.SetText("メール発信時のメールアドレス", "taro@example.jp");
    s.SetText("発信者の名前", "Taro");
    s.SetText("動作間隔", "10");
    s.SetBool("メールの削除", true);
    s.SetInt("連続送信時のディレイ", send_delay_seconds);
    s.SetBool("メール詳細情報を付け加える", false);
    window().ShowSettings();
  }

  int ShownRows(const char* action) {
    QTreeWidget* rows = window().monitor_page().event_list();
    int count = 0;
    for (int i = 0; i < rows->topLevelItemCount(); ++i) {
      if (rows->topLevelItem(i)->text(1) == QString::fromUtf8(action)) ++count;
    }
    return count;
  }

  void TearDown() override {
    if (HasFailure() && runtime) {
      for (const auto& line : tovi().monitor().lines()) std::cerr << SjisToUtf8(line.text) << "\n";
    }
  }

  std::unique_ptr<testing::peers::Mailbox> mailbox;
};

TEST_F(RelayWindowTest, StartRelaysMailAndTheMonitorFollowsThenStopAndStopAgainCloses) {
  SmtpSink sink(dir / "smtp");
  mailbox->Add(PlainMail("Meeting", "The meeting moves to room 3."));
  OpenOn(Dovecot::Shared().pop3_port(), sink.port(), 0);

  window().start_button()->click();
  ASSERT_TRUE(PumpUntil([&] { return !sink.Received().empty(); }));
  EXPECT_EQ(window().start_button()->text(), QString::fromUtf8("動作中"));
  EXPECT_EQ(window().current_page(), gui::Page::kMonitor);
  ASSERT_TRUE(PumpUntil([&] { return tovi().state().idle; }));
  window().monitor_page().Flush();
  EXPECT_EQ(window().monitor_page().received_label()->text(), "1");
  EXPECT_EQ(window().monitor_page().sent_label()->text(),
            QString::number(tovi().state().mail_count_send));
  EXPECT_GE(tovi().state().mail_count_send, 1);
  EXPECT_GE(ShownRows("SMTP"), 1);
  EXPECT_GE(ShownRows("POP"), 2);  // Connect and Disconnect
  std::string relayed;
  for (const auto& mail : sink.Received()) relayed += mail;
  EXPECT_NE(relayed.find("Subject: Meeting"), std::string::npos);
  EXPECT_TRUE(mailbox->Messages().empty());
  EXPECT_TRUE(window().tray().animated());

  window().stop_button()->click();
  EXPECT_EQ(window().start_button()->text(), QString::fromUtf8("開始"));
  EXPECT_FALSE(tovi().receive_timer().enabled());
  EXPECT_FALSE(window().tray().animated());
  EXPECT_FALSE(window().closed());
  window().stop_button()->click();  // stopped: the stop button closes the program
  EXPECT_TRUE(window().closed());
  EXPECT_EQ(answers.unexpected, 0);
}

// Closing stops as the stop button does: the pieces not yet sent wait on the server with their
// mail (the delivery record resumes it at the next start), no later mail is taken up, and the
// settings are saved once the tick has ended.
TEST_F(RelayWindowTest, ClosingDuringARelayStopsLosesNoMailAndSaves) {
  SmtpSink sink(dir / "smtp");
  for (const char* subject : {"first", "second", "third"}) {
    mailbox->Add(PlainMail(subject, std::string("Body of the ") + subject + " mail."));
  }
  OpenOn(Dovecot::Shared().pop3_port(), sink.port(), 2);
  settings().SetText("最大文字数", "40");  // each mail goes in two pieces, a send delay between

  // The relay's first tick runs inside the click; the close comes from the window's events
  // while the tick waits out its send delay, as a person's would.
  bool close_pressed = false;
  bool closed_at_once = false;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (close_pressed || sink.Received().empty()) return;
    close_pressed = true;
    window().close();
    closed_at_once = window().closed();
  });
  watcher.start(10);
  window().start_button()->click();
  ASSERT_TRUE(PumpUntil([&] { return window().closed(); }));
  EXPECT_TRUE(close_pressed);
  EXPECT_FALSE(closed_at_once);  // the window waited for the mail to finish
  ASSERT_TRUE(runtime->Shutdown());

  std::string relayed;
  for (const auto& mail : sink.Received()) relayed += mail;
  EXPECT_NE(relayed.find("first"), std::string::npos);
  EXPECT_EQ(relayed.find("second"), std::string::npos);
  EXPECT_EQ(relayed.find("third"), std::string::npos);
  // The close let the mail being sent finish: all its pieces went out and it was deleted.
  EXPECT_EQ(mailbox->Messages().size(), 2u);
  EXPECT_EQ(ConfigGet("最大文字数"), "40");
}

TEST_F(RelayWindowTest, TooManyMessagesAsksAndCancelLeavesTheMailbox) {
  SmtpSink sink(dir / "smtp");
  for (int i = 0; i < 10; ++i) mailbox->Add(PlainMail("n" + std::to_string(i), "text"));
  OpenOn(Dovecot::Shared().pop3_port(), sink.port(), 1);
  settings().SetText("最大分割数", "10");
  answers.Then(testing::ModalAnswerer::Click(QString::fromUtf8("キャンセル")));
  answers.Then(testing::ModalAnswerer::Click(QString::fromUtf8("キャンセル")));

  window().start_button()->click();

  ASSERT_EQ(answers.titles.size(), 2u);
  EXPECT_EQ(answers.titles[0], QString::fromUtf8("警告"));
  EXPECT_TRUE(answers.texts[0].startsWith(QString::fromUtf8("メール数【10】通")));
  EXPECT_EQ(answers.titles[1], QString::fromUtf8("多すぎるメールボックスへ対処方法について"));
  EXPECT_EQ(window().start_button()->text(), QString::fromUtf8("開始"));
  EXPECT_TRUE(sink.Received().empty());
  EXPECT_EQ(mailbox->Messages().size(), 10u);
}

TEST_F(RelayWindowTest, TheSendButtonSendsTheTestMailWithItsMessage) {
  SmtpSink sink(dir / "smtp");
  OpenOn(1, sink.port(), 10);
  settings().SetBool("メールを送信しない", true);  // lifted for the test
  answers.Then(testing::ModalAnswerer::Click("OK"));
  window().basic_page().send_test_button()->click();
  ASSERT_EQ(sink.Received().size(), 1u);
  EXPECT_NE(sink.Received()[0].find("To: phone@mobile.example.jp"), std::string::npos);
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_TRUE(answers.texts[0].startsWith(QString::fromUtf8("送信しました")));
  EXPECT_EQ(window().current_page(), gui::Page::kMonitor);
  EXPECT_TRUE(settings().GetBool("メールを送信しない"));
}

}  // namespace
}  // namespace tovi
