// OAuth2 sign-in against the real Dovecot (a passdb of the tests that takes one bearer token)
// and an SMTP sink that takes only XOAUTH2 and OAUTHBEARER: the token command's output signs in
// to the mailbox over both protocols and to the SMTP server, asked anew before each login and
// never written anywhere; a command that fails and a token that is refused each leave a red
// line, the mail on the server and the relay polling.

#include <gtest/gtest.h>

#include <filesystem>

#include "mail/relay_fixture.h"
#include "platform/mail_transport.h"
#include "support/dovecot_server.h"
#include "support/smtp_sink.h"
#include "support/test_peers.h"

namespace tovi::testing {
namespace {

namespace fs = std::filesystem;
using peers::Dovecot;
using peers::SmtpSink;

class OAuthLoginTest : public ServerRelayTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ServerRelayTest::SetUp();
    if (mailbox)
      mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "件名", "トークンで受信\n"));
  }
  bool imap() const { return std::string(GetParam()) == "imap"; }

  // Passwords that no server takes: only the token can sign in.
  void OpenOn(SmtpSink& sink, const std::string& token_command) {
    Open(MakeCurlMailTransport());
    Set("ReceiveProtocol", GetParam());
    Set("POP-PORT",
        std::to_string(imap() ? Dovecot::Shared().imap_port() : Dovecot::Shared().pop3_port()));
    Set("POPアカウント", mailbox->user());
    Set("POPパスワード", "not-the-password");
    Set("SMTP-PORT", std::to_string(sink.port()));
    Set("SMTP-AuthUser", "sender");
    Set("SMTP-AuthPass", "not-the-password");
    Set("OAuthTokenCommand", token_command);
    Set("動作間隔", "1");
    tovi->settings().SetBool("メールの削除", true);
    tovi->settings().SetBool("IMAP-Idle", false);
    tovi->settings().SetBool("詳細情報を記録したメールを追加して送信する", false);
  }
  // A token helper as people have them: it counts its runs in `count_file` and prints the token
  // it keeps in `token_file`.
  static std::string CountingTokenCommand(const fs::path& count_file, const fs::path& token_file) {
    return "sh -c 'echo run >> \"$0\"; cat \"$1\"' " + count_file.string() + " " +
           token_file.string();
  }
  // Every file of the program folder, for a token that must not be in any.
  bool FolderHolds(std::string_view text) const {
    for (const auto& entry : fs::recursive_directory_iterator(dir / "home")) {
      if (entry.is_regular_file() && ReadFile(entry.path()).find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
  void ExpectStillPolling() {
    EXPECT_FALSE(tovi->state().receiving);
    EXPECT_TRUE(tovi->receive_timer().enabled());
  }
};

TEST_P(OAuthLoginTest, TheTokenSignsInToTheMailboxAndTheSmtpServerAndIsKeptNowhere) {
  SmtpSink sink(dir / "smtp", {.bearer_user = "sender", .bearer_token = Dovecot::kBearerToken});
  const fs::path runs = dir / "runs";
  WriteFile(dir / "token", std::string(Dovecot::kBearerToken) + "\n");
  OpenOn(sink, CountingTokenCommand(runs, dir / "token"));

  tovi->StartRelay();
  ASSERT_EQ(sink.Received().size(), 1u);
  EXPECT_NE(ReceivedBodyUtf8(sink.Received()[0]).find("トークンで受信"), std::string::npos);
  EXPECT_TRUE(mailbox->Messages().empty());
  Tick();
  // Asked before each login: the start's mailbox login, the SMTP login, the second tick's.
  EXPECT_EQ(ReadFile(runs), "run\nrun\nrun\n");

  tovi->Shutdown();
  EXPECT_EQ(MonitorText().find(Dovecot::kBearerToken), std::string::npos);
  EXPECT_FALSE(FolderHolds("ya29.tovi"));
}

TEST_P(OAuthLoginTest, ACommandThatFailsIsARedLineAndNothingSignsIn) {
  SmtpSink sink(dir / "smtp");
  OpenOn(sink, "sh -c 'echo the refresh token has expired >&2; exit 2'");
  tovi->StartRelay();
  EXPECT_TRUE(MonitorRed("OAuthTokenCommandでアクセストークンを取得できなかったため"));
  EXPECT_TRUE(MonitorRed("failed with exit status 2: the refresh token has expired"));
  EXPECT_EQ(mailbox->Messages().size(), 1u);
  EXPECT_TRUE(sink.Received().empty());
  ExpectStillPolling();
}

TEST_P(OAuthLoginTest, ATokenTheMailServerRefusesIsARefusedLogin) {
  SmtpSink sink(dir / "smtp");
  OpenOn(sink, "echo ya29.expired-token");
  tovi->StartRelay();
  EXPECT_TRUE(MonitorRed("POPサーバーがログインを拒否しました"));
  EXPECT_EQ(mailbox->Messages().size(), 1u);
  EXPECT_EQ(MonitorText().find("ya29.expired-token"), std::string::npos);
  ExpectStillPolling();
}

TEST_P(OAuthLoginTest, ATokenTheSmtpServerRefusesKeepsTheMail) {
  SmtpSink sink(dir / "smtp", {.bearer_user = "sender", .bearer_token = "ya29.another-token"});
  OpenOn(sink, std::string("echo ") + Dovecot::kBearerToken);
  tovi->StartRelay();
  EXPECT_TRUE(MonitorRed("メールを送信できませんでした"));
  EXPECT_TRUE(sink.Received().empty());
  EXPECT_EQ(mailbox->Messages().size(), 1u);
  ExpectStillPolling();
}

INSTANTIATE_TEST_SUITE_P(Protocols, OAuthLoginTest, ::testing::Values("pop3", "imap"));

}  // namespace
}  // namespace tovi::testing
