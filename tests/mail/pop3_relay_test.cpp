// The whole relay against our own small POP3 server on 127.0.0.1, with and without PIPELINING:
// which commands reach the server in one write, a deletion the server refuses, and a connection
// dropped in the middle of a batch — each mail relayed once, and deleted only once it was.

#include <gtest/gtest.h>

#include <iostream>
#include <map>

#include "mail/relay_fixture.h"
#include "platform/mail_transport.h"
#include "support/smtp_sink.h"
#include "support/test_peers.h"

namespace tovi::testing {
namespace {

using peers::PlainPop3;
using peers::Pop3Options;
using peers::SmtpSink;

class Pop3RelayTest : public RelayFixture, public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (const std::string why = peers::PythonModuleUnavailable("aiosmtpd"); !why.empty()) {
      GTEST_SKIP() << why;
    }
    loop.set_background_grace(Milliseconds(20000));
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << MonitorText();
  }

  bool pipelining() const { return GetParam(); }

  // Three mails on a server with UIDL, relayed in delete mode.
  void OpenOn(PlainPop3& pop3, const SmtpSink& sink) {
    for (const char* word : {"一通目", "二通目", "三通目"}) {
      pop3.AddMessage(JapaneseMail("ISO-2022-JP", "a@example.jp", word, std::string(word) + "\n"));
    }
    Open(MakeCurlMailTransport());
    Set("POP-PORT", std::to_string(pop3.port()));
    Set("SMTP-PORT", std::to_string(sink.port()));
    Set("動作間隔", "1");
    tovi->settings().SetBool("メールの削除", true);
    tovi->settings().SetBool("詳細情報を記録したメールを追加して送信する", false);
    tovi->settings().SetBool("通し番号", false);
  }

  // Every mail reached the phone exactly once.
  static void ExpectEachOnce(const std::vector<std::string>& mails) {
    std::map<std::string, int> counts;
    for (const auto& mail : mails) ++counts[ReceivedBodyUtf8(mail)];
    EXPECT_EQ(counts, (std::map<std::string, int>{
                          {"一通目\r\n", 1}, {"二通目\r\n", 1}, {"三通目\r\n", 1}}));
  }

  Pop3Options Options() const { return {.uidl = true, .pipelining = pipelining()}; }
};

TEST_P(Pop3RelayTest, EachDeletionGoesInOneWriteWithTheNextCommandWhereTheServerAllows) {
  PlainPop3 pop3(dir / "pop", Options());
  SmtpSink sink(dir / "smtp");
  OpenOn(pop3, sink);

  tovi->StartRelay();

  ExpectEachOnce(sink.Received());
  EXPECT_EQ(pop3.Count(), 0u);
  // Messages 2 and 3 are retrieved ahead together, before message 1's deletion is asked for.
  const std::vector<std::string> together = {"UIDL + LIST", "RETR 1", "RETR 2", "RETR 3",
                                             "DELE 1 + DELE 2 + DELE 3 + QUIT"};
  const std::vector<std::string> apart = {"UIDL",   "LIST",   "RETR 1", "RETR 2", "RETR 3",
                                          "DELE 1", "DELE 2", "DELE 3", "QUIT"};
  EXPECT_EQ(pop3.Writes(), pipelining() ? together : apart);
}

TEST_P(Pop3RelayTest, ARefusedDeletionIsReportedAndTheMailDeletedAtTheNextTickWithoutARelay) {
  Pop3Options options = Options();
  options.refuse_dele = 1;
  PlainPop3 pop3(dir / "pop", options);
  SmtpSink sink(dir / "smtp");
  OpenOn(pop3, sink);

  tovi->StartRelay();
  EXPECT_TRUE(
      MonitorRed("サーバー上の#1のメッセージを削除できませんでした: -ERR message 1 is locked"));
  EXPECT_TRUE(Monitor("サーバー上の#2のメッセージを削除しました"));
  EXPECT_EQ(pop3.Count(), 1u);
  ExpectEachOnce(sink.Received());

  Tick();
  EXPECT_EQ(pop3.Count(), 0u);
  ExpectEachOnce(sink.Received());
}

TEST_P(Pop3RelayTest, AConnectionDroppedInTheMiddleOfABatchEndsTheTickAndTheNextOneFinishes) {
  Pop3Options options = Options();
  options.cut = "retr:3";  // retrieved ahead while the deletions of the first two still wait
  PlainPop3 pop3(dir / "pop", options);
  SmtpSink sink(dir / "smtp");
  OpenOn(pop3, sink);

  tovi->StartRelay();
  EXPECT_TRUE(MonitorRed("メールを取り出すことができません"));
  EXPECT_EQ(sink.Received().size(), 2u);
  EXPECT_EQ(pop3.Count(), 3u);  // no QUIT went out: nothing was removed

  Tick();
  ExpectEachOnce(sink.Received());
  EXPECT_EQ(pop3.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Servers, Pop3RelayTest, ::testing::Values(true, false),
                         [](const auto& info) {
                           return std::string(info.param ? "Pipelining" : "OneByOne");
                         });

}  // namespace
}  // namespace tovi::testing
