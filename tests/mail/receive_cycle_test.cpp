// The receive cycle and the pipeline over the folder mailbox and outbox, in virtual time: the
// deletion rules, the stop and resume protocol, who may send commands, the too-many guard, and
// that a mail is never deleted or passed over unless it was sent.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <set>

#include "mail/relay_fixture.h"
#include "mail/relay_steps.h"
#include "platform/folder_transport.h"
#include "text/sjis_literal.h"

namespace tovi::testing {
namespace {

namespace fs = std::filesystem;

// The phone command step as the relay sees it: "#Q" stops the relay, anything else is
// answered with a fixed reply.
struct StopOnQ : PhoneCommandStep {
  explicit StopOnQ(RelayState& state) : state(state) {}
  // Each text is recorded before it is judged, so a stop command counts in seen as well. Only the
  // first two characters are compared: "#Q" and "#Q now" both stop the relay, while a text shorter
  // than two characters gets the fixed reply.
  std::string Interpret(std::string_view text) override {
    seen.emplace_back(text);
    if (text.substr(0, 2) == "#Q") {
      state.command_stopped = true;
      // This value tells the relay to send no answer, so the stop tests find only the ordinary
      // mails in the outbox.
      return std::string(kNotSend);
    }
    return "reply";
  }
  RelayState& state;
  std::vector<std::string> seen;
};

// The folder transport, counting the logins.
struct CountingLogins : MailTransport {
  explicit CountingLogins(std::unique_ptr<MailTransport> inner) : inner(std::move(inner)) {}
  MailboxLogin OpenMailbox(const MailServer& server, const Credentials& login) override {
    // Counted before the inner call, so a login that fails counts too.
    ++logins;
    return inner->OpenMailbox(server, login);
  }
  bool Send(const MailServer& server, const Credentials& login, const WireMail& mail,
            SendError& error) override {
    return inner->Send(server, login, mail, error);
  }
  std::unique_ptr<MailTransport> inner;
  std::atomic<int> logins{0};
};

// Runs the relay in delete mode over two folders below the temporary directory. A test that needs
// keep mode or other settings changes them before StartRelay, because the first tick already runs
// inside that call.
class ReceiveCycleTest : public RelayFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the mailbox folder is made here. The outbox path stays free, which lets a test put a
    // plain file there to make sending fail.
    fs::create_directories(mailbox());
    transport = std::make_shared<CountingLogins>(MakeFolderMailTransport(mailbox(), outbox()));
    Open(transport);
    // One minute between ticks; the fast poll test sees this value come back as 60000 ms.
    Set("動作間隔", "1");
    // With the extra detail mail and the serial number off, a short mail gives one outbox file
    // that holds just its text, so tests can compare whole bodies and count files.
    tovi->settings().SetBool("詳細情報を記録したメールを追加して送信する", false);
    tovi->settings().SetBool("通し番号", false);
    tovi->settings().SetBool("メールの削除", true);
    Set("Tovi起動文字", "#");
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << MonitorText();
  }

  fs::path mailbox() const { return dir / "mailbox"; }
  fs::path outbox() const { return dir / "outbox"; }

  void AddMail(std::string_view from, std::string_view body_utf8) {
    char name[32];
    // Zero-padded numbers make name order the order of arrival. The counter only goes up, so a
    // deleted mail's name does not come back; the delivery record uses these names as keys, as in
    // "0001.eml".
    std::snprintf(name, sizeof name, "%04d.eml", next_mail_++);
    WriteFile(mailbox() / name, JapaneseMail("ISO-2022-JP", from, "件名", body_utf8));
  }
  std::size_t MailboxCount() const {
    // The empty braces become a default directory_iterator, which is the end iterator, so this
    // counts the entries in the folder.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(mailbox()), {}));
  }
  // Bodies of the sent mails in the order of their file names. It must not be called while a plain
  // file stands at the outbox path: exists() is true for that file as well, and directory_iterator
  // then throws.
  std::vector<std::string> Sent() const {
    std::vector<std::string> bodies;
    if (!fs::exists(outbox())) return bodies;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(outbox())) files.push_back(entry.path());
    // directory_iterator gives no fixed order, and several tests look at sent[0], sent[1] and so
    // on.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) bodies.push_back(ReceivedBodyUtf8(ReadFile(file)));
    return bodies;
  }

  std::shared_ptr<CountingLogins> transport;
  int next_mail_ = 1;
};

TEST_F(ReceiveCycleTest, TheStartChecksLoginServesTheFirstTickAndLaterTicksLogInAfresh) {
  AddMail("a@example.jp", "一通目\n");
  tovi->StartRelay();
  // The login that checked the account also served the first tick; a second login here would mean
  // that the session was not handed on.
  EXPECT_EQ(transport->logins, 1);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"一通目\r\n"}));
  EXPECT_EQ(MailboxCount(), 0u);

  AddMail("b@example.jp", "二通目\n");
  Tick();
  EXPECT_EQ(transport->logins, 2);
  EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(ReceiveCycleTest, AHandedOverSessionLeftIdleIsClosedAndTheTickLogsInAgain) {
  AddMail("a@example.jp", "一通目\n");
  Relay& relay = assembly->relay();
  ASSERT_EQ(relay.Connect(), 1);
  relay.HandToFirstTick();
  // Five seconds of virtual time in which no tick takes the session over.
  loop.AdvanceBy(Milliseconds(5000));
  AddMail("b@example.jp", "二通目\n");
  EXPECT_EQ(relay.Connect(), 2);  // a fresh login sees the mail that came since
  EXPECT_EQ(transport->logins, 2);
  relay.Disconnect();
}

TEST_F(ReceiveCycleTest, KeepModeStopCommandEndsTheTickAndIsTheOnlyMailDeleted) {
  tovi->settings().SetBool("メールの削除", false);
  StopOnQ commands(tovi->state());
  // The relay gets a pointer to this local object, so the object has to outlive every tick of the
  // test. It is set before StartRelay because that call already reads the waiting mails.
  assembly->relay().set_command_step(&commands);
  AddMail("a@example.jp", "一通目\n");
  AddMail("phone@mobile.example.jp", "#Q\n");
  AddMail("a@example.jp", "三通目\n");

  tovi->StartRelay();

  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_NE(Sent()[0].find("一通目"), std::string::npos);
  EXPECT_TRUE(tovi->state().command_stopped);
  // Deleting the command, message 2, moves the third mail from number 3 to number 2. Both the next
  // message to read and the start of the search for a resume command must therefore be 2; with 3
  // the waiting mail would be passed over.
  EXPECT_EQ(tovi->state().next_message_no, 2);
  EXPECT_EQ(tovi->state().resume_scan_from, 2);
  EXPECT_EQ(MailboxCount(), 2u);  // the command is gone, the third mail waits

  // Paused: ticks look only for the resume command, which is deleted; words after it do not count.
  AddMail("phone@mobile.example.jp", "#S please\n");
  Tick();
  EXPECT_TRUE(tovi->state().command_stopped);
  // Leading blanks, a small letter and the line break do not keep this from being the resume
  // command.
  AddMail("phone@mobile.example.jp", "  #s\r\n");
  Tick();
  EXPECT_FALSE(tovi->state().command_stopped);
  EXPECT_TRUE(Monitor("Tovi動作再開コマンドを受信しました"));
  // Two mails were left after the stop, two phone mails came, and only the accepted resume command
  // was deleted: 2 + 2 - 1 = 3.
  EXPECT_EQ(MailboxCount(), 3u);
  EXPECT_EQ(Sent().size(), 1u);  // looking for the resume relays nothing
}

TEST_F(ReceiveCycleTest, DeleteModeStopCommandLetsTheRestOfTheTickThrough) {
  StopOnQ commands(tovi->state());
  assembly->relay().set_command_step(&commands);
  AddMail("a@example.jp", "一通目\n");
  AddMail("phone@mobile.example.jp", "#Q\n");
  AddMail("a@example.jp", "三通目\n");

  tovi->StartRelay();

  // The first and the third mail; the stop command itself brings no reply.
  EXPECT_EQ(Sent().size(), 2u);
  EXPECT_TRUE(tovi->state().command_stopped);
  EXPECT_TRUE(Monitor("Toviは停止モードへ移行しました"));
  EXPECT_EQ(MailboxCount(), 0u);
}

TEST_F(ReceiveCycleTest, CommandsAreCarriedOutOnlyForThePhoneAndAllowedSenders) {
  StopOnQ commands(tovi->state());
  assembly->relay().set_command_step(&commands);
  // The domain's letter case does not matter; the local part's does.
  tovi->settings().SetLines("AllowedCommandSenders", {"boss@Example.JP"});
  AddMail("stranger@example.com", "#Q\n");
  AddMail("\"Boss\" <boss@example.jp>", "#H\n");
  AddMail("BOSS@example.jp", "#Q\n");

  tovi->StartRelay();

  ASSERT_EQ(commands.seen.size(), 1u);  // only the allowed sender's command
  // Neither "#Q" reached the command step, so nothing could set the flag.
  EXPECT_FALSE(tovi->state().command_stopped);
  EXPECT_TRUE(Monitor("stranger@example.comからのメールはコマンドの送信を許可されていないため"));
  EXPECT_TRUE(Monitor("BOSS@example.jpからのメールはコマンドの送信を許可されていないため"));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_NE(sent[0].find("#Q"), std::string::npos);  // relayed as an ordinary mail
  EXPECT_NE(sent[1].find("reply"), std::string::npos);
  EXPECT_NE(sent[2].find("#Q"), std::string::npos);
}

TEST_F(ReceiveCycleTest, AnEmptyBodyIsReadAsTheCommandListRequest) {
  // A start character other than the usual "#" shows that the request made from an empty body
  // takes it from the setting: "," and "H" give ",H".
  Set("Tovi起動文字", ",");
  StopOnQ commands(tovi->state());
  assembly->relay().set_command_step(&commands);
  AddMail("phone@mobile.example.jp", "\n\n");
  tovi->StartRelay();
  ASSERT_EQ(commands.seen.size(), 1u);
  EXPECT_EQ(commands.seen[0], ",H");
}

TEST_F(ReceiveCycleTest, FailedSendKeepsTheMailAndTheNextTickRelaysIt) {
  AddMail("a@example.jp", "大事な本文\n");
  AddMail("a@example.jp", "二通目\n");
  // With a plain file at the outbox path no mail can be stored below it, so every send fails until
  // the file is removed.
  WriteFile(outbox(), "a file where the outbox folder should be");

  tovi->StartRelay();
  EXPECT_TRUE(MonitorRed("1通目のメールは送信できなかったためサーバーに残しました"));
  EXPECT_EQ(MailboxCount(), 2u);
  EXPECT_TRUE(tovi->receive_timer().enabled());

  fs::remove(outbox());
  Tick();
  EXPECT_EQ(Sent().size(), 2u);
  EXPECT_EQ(MailboxCount(), 0u);
}

TEST_F(ReceiveCycleTest, ATemporaryFailureIsTriedAgainAfterAPauseThatDoubles) {
  AddMail("a@example.jp", "本文\n");
  WriteFile(outbox(), "a file where the outbox folder should be");
  // Counts the failure rows in the monitor anew at each call. A count higher than after the
  // previous tick means that this tick tried to send.
  auto failed_sends = [&] {
    return std::count_if(tovi->monitor().rows().begin(), tovi->monitor().rows().end(),
                         [](const auto& row) { return row.content == Sjis("メール送信失敗"); });
  };
  std::vector<int> tried_at;
  long failed_before = 0;
  tovi->StartRelay();
  // Tick 1 is the one inside StartRelay, so Tick() is called only from the second round on.
  for (int tick = 1; tick <= 9; ++tick) {
    if (tick > 1) Tick();
    if (failed_sends() > failed_before) tried_at.push_back(tick);
    failed_before = failed_sends();
  }
  // The gaps between the tries are 1, 2 and 4 ticks. Tick 9 falls into the pause after the fourth
  // failure, so the record still holds 4 failures.
  EXPECT_EQ(tried_at, (std::vector<int>{1, 2, 4, 8}));
  EXPECT_EQ(assembly->delivery_record().Find("0001.eml")->failures, 4);
  EXPECT_EQ(MailboxCount(), 1u);

  fs::remove(outbox());
  // Doubling once more puts the next try at tick 16, the seventh from here, so eight ticks are
  // enough.
  for (int tick = 0; tick < 8 && MailboxCount() > 0; ++tick) Tick();
  EXPECT_EQ(Sent().size(), 1u);
  EXPECT_EQ(MailboxCount(), 0u);
}

TEST_F(ReceiveCycleTest, AMailRelayedBeforeIsNeverSentAgainOnlyItsDeletionCompleted) {
  AddMail("a@example.jp", "一通目\n");
  AddMail("a@example.jp", "二通目\n");
  // As a kill between the last piece and the end of the session leaves it.
  WriteFile(tovi->folder().delivery_record(), "0001.eml\trelayed\t1/1\t0\t\t\n");
  ASSERT_TRUE(assembly->delivery_record().Load());

  tovi->settings().SetBool("メールの削除", false);
  tovi->StartRelay();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"二通目\r\n"}));
  EXPECT_EQ(MailboxCount(), 2u);

  tovi->settings().SetBool("メールの削除", true);
  // Both mails are already recorded as relayed, so this tick only deletes them and the outbox
  // still holds one mail.
  Tick();
  EXPECT_EQ(Sent().size(), 1u);
  EXPECT_EQ(MailboxCount(), 0u);
  Tick();
  EXPECT_TRUE(assembly->delivery_record().entries().empty());  // both gone from the server
}

TEST_F(ReceiveCycleTest, ACommandWhoseReplyFailsIsNotCarriedOutAgain) {
  StopOnQ commands(tovi->state());
  assembly->relay().set_command_step(&commands);
  AddMail("phone@mobile.example.jp", "#H\n");
  WriteFile(outbox(), "a file where the outbox folder should be");
  tovi->StartRelay();
  EXPECT_EQ(commands.seen.size(), 1u);
  // Unlike an ordinary mail, a command leaves the mailbox even when its reply could not be sent.
  // If it stayed, a later tick would read it and carry it out a second time.
  EXPECT_EQ(MailboxCount(), 0u);
}

TEST_F(ReceiveCycleTest, HtmlOnlyMailIsRelayedAsPhoneText) {
  // The multipart has an HTML part and no plain text beside it, so the relayed text can only come
  // from converting the HTML.
  WriteFile(mailbox() / "0001.eml",
            "From: shop@example.jp\r\nSubject: news\r\nMIME-Version: 1.0\r\n"
            "Content-Type: multipart/alternative; boundary=\"h\"\r\n\r\n--h\r\n"
            "Content-Type: text/html; charset=utf-8\r\n\r\n"
            "<html><body><p>sale today</p><script>x()</script></body></html>\r\n--h--\r\n");
  tovi->StartRelay();
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("sale"), std::string::npos);
  EXPECT_EQ(sent[0].find("<p>"), std::string::npos);
  EXPECT_FALSE(Monitor("HTMLを変換する部分が組み込まれていない"));
}

struct StopCase {
  int stops;        // stop presses during the first piece's send delay
  bool whole_mail;  // every piece was at the phone when the relay had stopped, else only one
  const char* notice;
};

class ReceiveCycleStopTest : public ReceiveCycleTest,
                             public ::testing::WithParamInterface<StopCase> {};

TEST_P(ReceiveCycleStopTest, StopFinishesTheMailAndASecondStopCancelsItUntilTheNextStart) {
  tovi->settings().SetBool("メールの削除", false);
  // The low limit cuts the 25 characters into several pieces. More than two are needed, so that a
  // cancel after the first leaves a real remainder.
  Set("最大文字数", "20");
  AddMail("a@example.jp", "あいうえおかきくけこさしすせそたちつてとなにぬねの\n");
  for (int i = 0; i < GetParam().stops; ++i) {
    // The presses come at 5000 and 6000 ms of virtual time. They are set up before StartRelay
    // because that call returns only when the mail is finished or cancelled.
    loop.StartTimer(Milliseconds(5000 + 1000 * i), false, [&] { tovi->StopRelay(); });
  }

  tovi->StartRelay();
  const DeliveryEntry* entry = assembly->delivery_record().Find("0001.eml");
  ASSERT_NE(entry, nullptr);
  // Copied as a number, because the second StartRelay changes the record that entry points into.
  const std::size_t pieces = static_cast<std::size_t>(entry->pieces);
  ASSERT_GT(pieces, 2u);
  EXPECT_EQ(Sent().size(), GetParam().whole_mail ? pieces : 1u);
  EXPECT_EQ(entry->state,
            GetParam().whole_mail ? DeliveryState::kRelayed : DeliveryState::kSending);
  EXPECT_TRUE(Monitor(GetParam().notice));
  EXPECT_FALSE(tovi->receive_timer().enabled());
  EXPECT_EQ(MailboxCount(), 1u);  // keep mode: the mail stays either way

  // The next start sends what is missing, and nothing twice.
  tovi->StartRelay();
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), pieces);
  // A set drops equal texts, so its size shows that the pieces all differ. The count alone would
  // also fit if one piece went out twice and another was missing.
  EXPECT_EQ(std::set<std::string>(sent.begin(), sent.end()).size(), pieces);
  EXPECT_TRUE(assembly->delivery_record().IsRelayed("0001.eml"));
}

INSTANTIATE_TEST_SUITE_P(
    Stops, ReceiveCycleStopTest,
    ::testing::Values(StopCase{1, true, "処理中のメールを送り終えてから止まります"},
                      StopCase{2, false, "終了処理中につきメール送信をキャンセルしました"}));

TEST_F(ReceiveCycleTest, DroppedAndNotSentMailIsStillDeleted) {
  StoreRules(tovi->settings().deletion_rules(),
             {{std::string(JudgingFieldAddress()), "spam@", ""}});
  AddMail("spam@example.com", "広告です\n");
  tovi->StartRelay();
  EXPECT_TRUE(Monitor("強制削除対象"));
  EXPECT_EQ(tovi->state().mail_count_force_delete, 1);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(MailboxCount(), 0u);

  // With sending switched off a mail counts as dealt with, so delete mode removes it although
  // nothing reached the outbox.
  tovi->settings().SetBool("メールを送信しない", true);
  AddMail("a@example.jp", "本文\n");
  Tick();
  EXPECT_TRUE(Monitor("【送信処理中】メールは送信しない設定になっています"));
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(MailboxCount(), 0u);
}

TEST_F(ReceiveCycleTest, TooManyMessagesWithoutAWindowLeavesEverythingAndDoesNotStart) {
  Set("最大分割数", "3");
  // 34 mails of at most 3 pieces each make the 102 named in the log.
  for (int i = 0; i < 34; ++i) AddMail("a@example.jp", "本文\n");

  tovi->StartRelay();
  EXPECT_TRUE(Logged("メールサーバー上のメールが多すぎます"));
  EXPECT_TRUE(Logged("最大で102通のメールが"));
  EXPECT_TRUE(assembly->relay().many_messages_refused());
  EXPECT_FALSE(tovi->state().running);
  EXPECT_EQ(MailboxCount(), 34u);
  EXPECT_TRUE(Sent().empty());

  ui.set_affirmative(true);  // tovi run --yes
  // No pause between sends, so the 34 mails go out without waiting.
  tovi->settings().SetInt("連続送信時のディレイ", 0);
  tovi->StartRelay();
  EXPECT_TRUE(tovi->state().running);
  // Each short body fits into one piece, so 34 mails are sent and not the possible 102.
  EXPECT_EQ(Sent().size(), 34u);
}

TEST_F(ReceiveCycleTest, OneShotDebugModeLeavesTheTimerOff) {
  tovi->settings().SetBool("メールは１回のみ送信", true);
  // The mailbox is empty at the start, so the single send happens in the tick after the mail is
  // added.
  tovi->StartRelay();
  AddMail("a@example.jp", "本文\n");
  Tick();
  EXPECT_TRUE(MonitorRed("デバッグ中です。タイマーは Disable になりました"));
  EXPECT_FALSE(tovi->receive_timer().enabled());
  EXPECT_FALSE(tovi->state().running);
}

TEST_F(ReceiveCycleTest, FastPollShortensTheIntervalUntilItsEndTimerFires) {
  // This value is in minutes and the next one in seconds: 0.5 gives the 30000 ms after which fast
  // polling ends, 5 gives the 5000 ms interval.
  Set("アクセレーション1", "0.5");
  Set("アクセレーション2", "5");
  tovi->StartRelay();
  assembly->relay().StartFastPoll();
  EXPECT_EQ(tovi->receive_timer().interval(), Milliseconds(5000));
  EXPECT_TRUE(Row("KPXTimer", "連続受信モード開始"));

  loop.AdvanceBy(Milliseconds(30000));
  EXPECT_EQ(tovi->receive_timer().interval(), Milliseconds(60000));
  EXPECT_FALSE(tovi->fast_poll_end_timer().enabled());
  EXPECT_TRUE(Monitor("受信タイマーを60000ミリ秒に再設定しました"));
}

}  // namespace
}  // namespace tovi::testing
