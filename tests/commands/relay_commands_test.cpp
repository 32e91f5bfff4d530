// The phone steering the whole relay: command mails in a real Dovecot mailbox, replies at a
// real SMTP sink, pages from a local HTTP server, schedules on virtual time.

#include "commands/relay_commands.h"

#include <gtest/gtest.h>

#include <iostream>

#include "mail/relay_fixture.h"
#include "platform/mail_transport.h"
#include "support/dovecot_server.h"
#include "support/smtp_sink.h"
#include "support/test_peers.h"
#include "web/favorites.h"
#include "web/http_test_server.h"

namespace tovi::testing {
namespace {

using peers::Dovecot;
using peers::SmtpSink;

// Sender of the command mails and receiver of the replies. The Authentication-Results cases below
// depend on its domain, so the two must change together.
constexpr const char* kPhone = "phone@mobile.example.jp";

// Every test has a mailbox of its own on the test process's one Dovecot, and shares its sink.
class RelayCommandsTest : public RelayFixture, public ::testing::Test {
 protected:
  // Settings come after Open, which sets up the relay they are written to. The ports are known
  // only at run time, because the servers are started by the test process.
  void SetUp() override {
    for (const std::string& why :
         {Dovecot::Unavailable(), peers::PythonModuleUnavailable("aiosmtpd")}) {
      // The skip leaves SetUp at once and the test body does not run. TearDown still does, but a
      // skip is no failure, so it does not ask for the monitor text of a relay that was never
      // opened.
      if (!why.empty()) GTEST_SKIP() << why;
    }
    mailbox = Dovecot::Shared().NewMailbox();
    sink = &SmtpSink::Shared();
    // The sink outlives the single test, so mails of earlier tests must go, or the counts and
    // indexes below would be off.
    sink->Forget();
    http = std::make_unique<HttpTestServer>(MakePages());
    loop.set_background_grace(Milliseconds(20000));
    Open(MakeCurlMailTransport());
    Set("POP-PORT", std::to_string(Dovecot::Shared().pop3_port()));
    Set("POPアカウント", mailbox->user());
    Set("POPパスワード", Dovecot::kPassword);
    Set("SMTP-PORT", std::to_string(sink->port()));
    Set("動作間隔", "600");  // no receive tick of its own during a test
    Set("Tovi起動文字", "#");
    // Delete mode is the default here, and a test that needs keep mode switches it off itself. The
    // extra mail with details is off because it would add to the number of mails the tests count.
    tovi->settings().SetBool("メールの削除", true);
    tovi->settings().SetBool("詳細情報を記録したメールを追加して送信する", false);
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << MonitorText();
  }

  std::filesystem::path MakePages() {
    const std::filesystem::path pages_dir = dir / "pages";
    // One link and one form, so "#L 1" has a single target and "#G Aabc B" fills the field q with
    // abc.
    WriteFile(pages_dir / "index.html",
              "<html><head><title>Top</title></head><body>TOPPAGE "
              "<a href=\"/second.html\">second</a>"
              "<form action=\"echo\"><input type=\"text\" name=\"q\">"
              "<input type=\"submit\" name=\"go\" value=\"Go\"></form></body></html>");
    WriteFile(pages_dir / "second.html",
              "<html><head><title>Second</title></head><body>SECONDPAGE</body></html>");
    return pages_dir;
  }

  // `header_lines` (each ended by CR LF) go on top, where the receiving server writes its own.
  void Mail(const std::string& from, const std::string& body_utf8,
            const std::string& header_lines = "") {
    mailbox->Add(header_lines + JapaneseMail("ISO-2022-JP", from, "cmd", body_utf8 + "\n"));
  }
  void Register(const std::string& name, const std::string& source_utf8) {
    const auto path = dir / "outside" / (name + ".KPX");
    WriteFile(path, Utf8ToSjis(source_utf8));
    // A failed ASSERT returns from this helper only. The test that called it is marked as failed
    // but goes on.
    ASSERT_TRUE(assembly->commands().scripts().registration().RegisterFiles({path}, false, true));
  }
  // Decoded bodies in the order the sink lists them; the tests rely on that order when they match
  // a reply to its command by index.
  std::vector<std::string> Bodies() {
    std::vector<std::string> bodies;
    for (const auto& mail : sink->Received()) bodies.push_back(ReceivedBodyUtf8(mail));
    return bodies;
  }
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  std::unique_ptr<peers::Mailbox> mailbox;
  // Not owned: the sink belongs to the test process, while the mailbox and the web server end with
  // the test.
  SmtpSink* sink = nullptr;
  std::unique_ptr<HttpTestServer> http;
};

TEST_F(RelayCommandsTest, AMenuCallFromThePhoneRelaysWhatItsScriptMakes) {
  Register("Echo",
           "begin\r\n Title('e'); Memo('m'); Register('ECHO');\r\n"
           " if not MenuCheck('ECHO') then exit;\r\n"
           " Document := 'echo:' + MenuArg(1) + '/' + MenuArg(2);\r\nend.\r\n");
  // "@" is the command letter and ECHO the menu name that MenuCheck accepts. The words after it
  // become MenuArg(1) and MenuArg(2), so the script makes "echo:sports/today".
  Mail(kPhone, "#@ ECHO sports today");
  tovi->StartRelay();
  const auto mails = sink->Received();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_TRUE(Has(ReceivedBodyUtf8(mails[0]), "echo:sports/today")) << ReceivedBodyUtf8(mails[0]);
  EXPECT_EQ(ReceivedHeader(mails[0], "To"), kPhone);
  EXPECT_EQ(ReceivedHeader(mails[0], "From"), "tovi@example.jp");
  EXPECT_EQ(ReceivedHeader(mails[0], "Subject"), "Toviコマンド受付");
  EXPECT_TRUE(mailbox->Messages().empty());
}

TEST_F(RelayCommandsTest, PageLinkAndFormCommandsReadTheWeb) {
  tovi->settings().SetBool("AllowLocalAddresses", true);  // the test's pages are on loopback
  // A relative form action is appended to the page address: the page stands at a folder's.
  Mail(kPhone, "#U " + http->Url("/"));
  // These two build on the page read before them. "#L 1" follows the top page's link, and "#G" is
  // expected to find that page's form even though the second page, read in between, has none.
  Mail(kPhone, "#L 1");
  Mail(kPhone, "#G Aabc B");
  tovi->StartRelay();
  const auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_TRUE(Has(bodies[0], "TOPPAGE")) << bodies[0];
  EXPECT_TRUE(Has(bodies[1], "SECONDPAGE")) << bodies[1];
  EXPECT_TRUE(Has(bodies[2], "query=")) << bodies[2];
  EXPECT_TRUE(Has(bodies[2], "q=abc")) << bodies[2];
  EXPECT_TRUE(Row("Delay", "500"));
}

TEST_F(RelayCommandsTest, ACommandFromAStrangerIsRelayedAsMail) {
  Mail("stranger@example.net", "#U " + http->Url("/index.html"));
  tovi->StartRelay();
  const auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  // The command text itself arrives, which shows the mail was passed on as it was; the page's text
  // would mean that the command had been carried out.
  EXPECT_TRUE(Has(bodies[0], "#U")) << bodies[0];
  EXPECT_FALSE(Has(bodies[0], "TOPPAGE"));
}

// Three mails in one tick: a wrong password is answered and stops nothing, the right one stops the
// relay, and the friend's mail behind it still goes out. While stopped, a tick relays nothing but
// looks for the resume command.
TEST_F(RelayCommandsTest, StopAndResumeInDeleteMode) {
  Set("制御用パスワード", "pw");
  Mail(kPhone, "#S wrong");
  Mail(kPhone, "#S pw");
  Mail("friend@example.jp", "afterstop");
  tovi->StartRelay();
  auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_TRUE(Has(bodies[0], "パスワードが違います"));
  EXPECT_TRUE(Has(bodies[1], "Toviは停止しました"));
  EXPECT_TRUE(Has(bodies[2], "afterstop"));  // delete mode lets the rest of the tick through
  EXPECT_TRUE(tovi->state().command_stopped);
  EXPECT_TRUE(mailbox->Messages().empty());

  Mail("friend@example.jp", "whilestopped");
  // Resuming takes no password although one is set, and the small letter works as well. The
  // friend's mail lies in front of the command, so the relay has to look past it.
  Mail(kPhone, "#s");
  Tick();
  EXPECT_FALSE(tovi->state().command_stopped);
  // Still three: the resume command gets no reply, and the waiting mail is left for the next tick.
  EXPECT_EQ(sink->Received().size(), 3u);
  ASSERT_EQ(mailbox->Messages().size(), 1u);  // the resume command is gone, the mail waits
  Tick();
  bodies = Bodies();
  ASSERT_EQ(bodies.size(), 4u);
  EXPECT_TRUE(Has(bodies[3], "whilestopped"));
}

TEST_F(RelayCommandsTest, StopAndResumeInKeepMode) {
  tovi->settings().SetBool("メールの削除", false);
  Set("制御用パスワード", "pw");
  Mail(kPhone, "#S pw");
  Mail("friend@example.jp", "afterstop");
  tovi->StartRelay();
  ASSERT_EQ(Bodies().size(), 1u);  // keep mode ends the tick at the stop command
  EXPECT_TRUE(tovi->state().command_stopped);
  // The stop command is removed even in keep mode, or a later tick would meet it again. What
  // remains is the friend's mail, relayed after the resume.
  EXPECT_EQ(mailbox->Messages().size(), 1u);

  Mail(kPhone, "#S");
  Tick();
  EXPECT_FALSE(tovi->state().command_stopped);
  // The tick that resumes does not relay, so a second one is needed to bring out the waiting mail.
  Tick();
  const auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_TRUE(Has(bodies[1], "afterstop"));
}

TEST_F(RelayCommandsTest, MailScriptsStartProgramsOnlyWhenTheSettingAllowsIt) {
  const std::filesystem::path marker = dir / "started";
  // The file that touch creates proves that the program really ran. The script leaves early unless
  // the sender contains "friend", so a run for some other sender cannot create it and spoil the
  // first check.
  Register("Starter",
           "var\r\n n: Integer;\r\nbegin\r\n Title('s'); Memo('m');\r\n"
           " if Pos('friend', MailAddress) = 0 then exit;\r\n"
           " n := Exec('/usr/bin/touch', '" +
               marker.string() + "', -1);\r\nend.\r\n");
  Mail("friend@example.jp", "one");
  tovi->StartRelay();
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_TRUE(MonitorRed("スクリプトからのプログラムの起動は設定で許可されていません"));

  // The script is not registered again: the setting has to count at the moment Exec is called.
  tovi->settings().SetBool("AllowScriptPrograms", true);
  Mail("friend@example.jp", "two");
  Tick();
  EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST_F(RelayCommandsTest, TheMinuteTickWaitsWhileAReceiveTickIsActive) {
  // idle is false while a receive tick is active. The minute is then not counted at all, and
  // receive_allowed stays as it was.
  tovi->state().idle = false;
  assembly->commands().minute_tick().OnMinuteTick();
  EXPECT_EQ(tovi->running_time().minutes(), 0);
  EXPECT_TRUE(tovi->state().receive_allowed);

  tovi->state().idle = true;
  tovi->fast_poll_end_timer().SetEnabled(true);
  // Both are set beforehand so that the tick has something to undo: it clears the text a script
  // has put in place of the running time and switches the fast poll end timer off.
  assembly->commands().scripts().context().shown_running_time = "set by a script";
  assembly->commands().minute_tick().OnMinuteTick();
  EXPECT_EQ(tovi->running_time().minutes(), 1);
  EXPECT_EQ(assembly->commands().scripts().context().shown_running_time, "");
  EXPECT_FALSE(tovi->fast_poll_end_timer().enabled());
  EXPECT_TRUE(tovi->state().receive_allowed);
}

// Timeline in running minutes: the report is due at 30, 60, 90 and 120, the favorite at 60 and
// 120. The favorite's page is unchanged at 120 and so not sent, which makes 1, 3 and 5 mails in
// all after 30, 60 and 120 minutes.
TEST_F(RelayCommandsTest, ScheduledScriptsAndFavoritesRunAtTheirRunningMinutes) {
  // Fails only when run on its schedule, where the sender is the relay itself; the scripts
  // after it still run.
  Register("Broken",
           "begin\r\n Title('b'); Memo('m'); DefaultInterval(diInterval, 30, dwAll);\r\n"
           " if Pos('tovi', MailAddress) > 0 then Nonsense(;\r\nend.\r\n");
  Register("Report",
           "begin\r\n Title('r'); Memo('m'); DefaultInterval(diInterval, 30, dwAll);\r\n"
           " Document := 'scheduledreport';\r\nend.\r\n");
  web::FavoritesList favorites(tovi->settings());
  std::string url = http->Url("/second.html");
  ASSERT_EQ(favorites.Register("second", url), "");
  // All() is read into a copy here, so the new start condition takes effect only through Update,
  // which names the entry by its index.
  web::Favorite hourly = favorites.All()[0];
  hourly.start_condition = Utf8ToSjis("一定間隔");
  hourly.time = "01:00";
  favorites.Update(0, hourly);
  // Together these two make an automatic visit send a mail only when the page has changed. The
  // first visit has nothing to compare with and counts as a change.
  tovi->settings().SetBool("Web差分を出力する", true);
  tovi->settings().SetBool("自動処理時にウェブ更新なければ送信しない", true);

  tovi->StartRelay();
  // One minute short of the interval nothing may go out; the next minute brings the first report.
  loop.AdvanceBy(std::chrono::minutes(29));
  EXPECT_TRUE(sink->Received().empty());
  loop.AdvanceBy(std::chrono::minutes(1));
  auto mails = sink->Received();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_TRUE(Has(ReceivedBodyUtf8(mails[0]), "scheduledreport"));
  EXPECT_EQ(ReceivedHeader(mails[0], "Subject"), "KPX自動巡回");
  EXPECT_TRUE(MonitorRed("Broken"));
  EXPECT_TRUE(tovi->state().receive_allowed);

  loop.AdvanceBy(std::chrono::minutes(30));
  mails = sink->Received();
  ASSERT_EQ(mails.size(), 3u);  // the favorite first, then the script
  EXPECT_TRUE(Has(ReceivedBodyUtf8(mails[1]), "SECONDPAGE"));
  EXPECT_TRUE(Has(ReceivedBodyUtf8(mails[2]), "scheduledreport"));

  // An hour later the page has not changed: only the script's two reports go out.
  loop.AdvanceBy(std::chrono::minutes(60));
  mails = sink->Received();
  ASSERT_EQ(mails.size(), 5u);
  EXPECT_TRUE(Has(ReceivedBodyUtf8(mails[3]), "scheduledreport"));
  EXPECT_TRUE(Has(ReceivedBodyUtf8(mails[4]), "scheduledreport"));
  EXPECT_TRUE(Monitor("ウェブ巡回を自動的に行いましたが変更された箇所はありませんでした"));
}

TEST_F(RelayCommandsTest, ScriptsReadTheRelaysRecordOfForcedDeletions) {
  assembly->forced_deletion().set_rules({{Sjis("件名"), "SPAM", ""}});
  Register("Report",
           "begin\r\n Title('r'); Memo('m');\r\n"
           " if MailSubject = 'report' then Document := 'deleted:' + ForceDeletedList;\r\n"
           "end.\r\n");
  // The order matters: the mail that the rule deletes must come first, so that its record exists
  // when the script runs for "report" in the same tick.
  mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "SPAM offer", "buy\n"));
  mailbox->Add(JapaneseMail("ISO-2022-JP", "a@example.jp", "report", "x\n"));
  tovi->StartRelay();
  const auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 1u);  // the first mail was dropped
  EXPECT_TRUE(Has(bodies[0], "deleted:")) << bodies[0];
  EXPECT_TRUE(Has(bodies[0], "SPAMoffer")) << bodies[0];  // spaces go in the built-in filter
}

TEST_F(RelayCommandsTest, PhoneCommandsReachLocalAddressesOnlyWhenTheSettingAllows) {
  EXPECT_FALSE(tovi->settings().GetBool("AllowLocalAddresses"));  // the factory value
  Mail(kPhone, "#U " + http->Url("/"));
  Mail(kPhone, "#U http://localhost:" + http->Url("/").substr(17));
  tovi->StartRelay();
  auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 2u);
  // A refused page still gets a reply, but without the page's text.
  for (const std::string& body : bodies) EXPECT_FALSE(Has(body, "TOPPAGE")) << body;
  EXPECT_TRUE(MonitorRed("コマンドからはローカルなアドレス(127.0.0.1)のページを読み込みません"));

  tovi->settings().SetBool("AllowLocalAddresses", true);
  Mail(kPhone, "#U " + http->Url("/"));
  Tick();
  bodies = Bodies();
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_TRUE(Has(bodies[2], "TOPPAGE")) << bodies[2];

  // The link of a page read with the setting on is refused once it is off again.
  tovi->settings().SetBool("AllowLocalAddresses", false);
  Mail(kPhone, "#L 1");
  Tick();
  bodies = Bodies();
  ASSERT_EQ(bodies.size(), 4u);
  EXPECT_FALSE(Has(bodies[3], "SECONDPAGE")) << bodies[3];
}

TEST_F(RelayCommandsTest, TheControlPasswordGuardsCommandsThatActForTheUser) {
  // Local pages are allowed here, so that a missing page can only be due to the password.
  tovi->settings().SetBool("AllowLocalAddresses", true);
  tovi->settings().SetBool("CommandPasswordRequired", true);
  Set("制御用パスワード", "k3y");
  Mail(kPhone, "#U k3y " + http->Url("/"));
  // The password is the first word of the argument. Here that word is the address itself, so it is
  // compared as the password and refused. The k3Y below shows that upper and lower case count.
  Mail(kPhone, "#U " + http->Url("/"));
  Mail(kPhone, "#M k3Y friend@example.jp hello");
  Mail(kPhone, "#M k3y friend@example.jp hello");
  tovi->StartRelay();
  const auto mails = sink->Received();
  // The replies keep the order of the commands, but "#M" first sends the friend's mail and then
  // reports it, so that mail stands at index 3 and its reply at 4.
  ASSERT_EQ(mails.size(), 5u);  // four replies and the one mail sent in the user's name
  EXPECT_TRUE(Has(ReceivedBodyUtf8(mails[0]), "TOPPAGE"));
  EXPECT_TRUE(Has(ReceivedBodyUtf8(mails[1]), "パスワードが違います"));
  EXPECT_TRUE(Has(ReceivedBodyUtf8(mails[2]), "パスワードが違います"));
  EXPECT_EQ(ReceivedHeader(mails[3], "To"), "friend@example.jp");
  EXPECT_TRUE(Has(ReceivedBodyUtf8(mails[3]), "hello"));
  EXPECT_TRUE(Has(ReceivedBodyUtf8(mails[4]), "メール送信"));
  for (const auto& mail : mails) {
    // Both forms are searched, because a transfer encoding can hide the word in the raw mail, and
    // the decoded body does not show the headers.
    EXPECT_FALSE(Has(mail, "k3y") || Has(ReceivedBodyUtf8(mail), "k3y")) << mail;
  }
  EXPECT_FALSE(Has(MonitorText(), "k3y"));
}

TEST_F(RelayCommandsTest, TheReceivingServersAuthenticationResultsDecide) {
  // Names the server whose Authentication-Results count. With this set, the phone's address alone
  // no longer makes a mail a command.
  Set("CommandAuthServId", "mx.home.example");
  // The field is folded over two lines and has a remark in brackets, so the reader must join the
  // lines and skip the remark to find the domain, which has to be the phone's.
  const std::string pass =
      "Authentication-Results: mx.home.example;\r\n"
      "\tdkim=pass (2048-bit key) header.d=mobile.example.jp header.i=@mobile.example.jp\r\n";
  const std::string fail =
      "Authentication-Results: mx.home.example; dkim=none (no signature);\r\n"
      " dmarc=fail (p=none) header.from=mobile.example.jp\r\n";
  const std::string forged =  // what a forger writes into the mail before it is sent
      "Authentication-Results: mx.home.example; dmarc=pass header.from=mobile.example.jp\r\n";
  const std::string other =
      "Authentication-Results: mx.other.example; dmarc=pass header.from=mobile.example.jp\r\n";
  const std::string received = "Received: from attacker.example by mx.home.example\r\n";
  struct Case {
    const char* what;
    std::string headers;
    bool carried_out;
  } cases[] = {
      {"the server's pass", pass, true},
      {"the server's pass above a forged fail", pass + received + fail, true},
      {"no Authentication-Results", "", false},
      {"the server's fail above a forged pass", fail + received + forged, false},
      {"a forged pass when the server wrote none (the limit)", received + forged, true},
      {"another server's pass", other, false},
      {"a pass for another domain",
       "Authentication-Results: mx.home.example; dkim=pass header.d=example.net\r\n", false},
  };
  // A server that adds no field of its own leaves a forged one on top: the setting is only
  // for a server that always writes one (and removes look-alikes), as the README says. The
  // case above shows that limit rather than hide it.
  for (const Case& c : cases) Mail(kPhone, "#D", c.headers);
  tovi->StartRelay();
  const auto bodies = Bodies();
  // Each mail brings exactly one answer whether carried out or not, so body i belongs to case i.
  ASSERT_EQ(bodies.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // A command that is carried out answers with the menu list; one that is not is relayed as
    // ordinary mail and shows its own "#D". Checking both rules out a reply that is neither.
    EXPECT_EQ(Has(bodies[i], "KPXメニュー一覧"), cases[i].carried_out) << cases[i].what;
    EXPECT_EQ(Has(bodies[i], "#D"), !cases[i].carried_out) << cases[i].what;
  }
  EXPECT_TRUE(MonitorRed("のAuthentication-Resultsで送信元が確かめられないため"));
}

TEST_F(RelayCommandsTest, AResumeCommandNeedsTheServersPassToo) {
  Set("CommandAuthServId", "mx.home.example");
  Set("制御用パスワード", "pw");
  const std::string pass =
      "Authentication-Results: mx.home.example; dmarc=pass header.from=mobile.example.jp\r\n";
  Mail(kPhone, "#S pw", pass);
  tovi->StartRelay();
  ASSERT_TRUE(tovi->state().command_stopped);

  // Without the server's field the command is ignored and a red line says so. The same command
  // with a pass then resumes the relay, again without the password.
  Mail(kPhone, "#S");
  Tick();
  EXPECT_TRUE(tovi->state().command_stopped);
  EXPECT_TRUE(MonitorRed("再開コマンドを無視しました"));
  Mail(kPhone, "#S", pass);
  Tick();
  EXPECT_FALSE(tovi->state().command_stopped);
}

}  // namespace
}  // namespace tovi::testing
