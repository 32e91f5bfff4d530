// Every phone command's reply, subject and switches, with the web reader and the sender
// replaced by recorders (the end-to-end tests use the real ones).

#include "commands/command_interpreter.h"

#include <gtest/gtest.h>

#include "commands/script_registry.h"
#include "commands_fixture.h"
#include "settings/help_files.h"
#include "support/temp_dir.h"
#include "web/favorites.h"

namespace tovi {
namespace {

using testing::S;

// Stands in for the web reader and the mail sender. Each call is recorded and succeeds at once, so
// a test can check both the reply and what the command asked for.
class RecordingPorts : public CommandPorts {
 public:
  void StartFastPoll() override { ++fast_polls; }
  LoadedPage LoadPage(const std::string& url) override {
    loads.push_back(url);
    // The text is built from the address, so a reply of "page of ..." also proves which address
    // reached the port.
    return LoadedPage{true, "page of " + url, url, "title", false, ""};
  }
  // Returns the member itself, so links and form fields that a test puts into page are what the
  // next command sees.
  web::PageText& LastPage() override { return page; }
  void Delay(Milliseconds span) override { delays.push_back(span); }
  bool SendMail(const OutgoingMail& mail) override {
    sent.push_back(mail);
    return true;
  }

  int fast_polls = 0;
  std::vector<std::string> loads;
  std::vector<Milliseconds> delays;
  std::vector<OutgoingMail> sent;
  web::PageText page;
};

// Holds one interpreter wired to the recorders. The recordings, the settings and the script
// context last for the whole test, so counts add up over several Run calls.
class CommandInterpreterTest : public ::testing::Test, public testing::CommandsFixture {
 protected:
  // The relay's own name and address must be set, since replies and mails without another identity
  // use them as sender.
  CommandInterpreterTest() : interpreter(settings, monitor, state, current, context, ports) {
    Set("Toviメールアドレス", "tovi@relay.jp");
    Set("携帯電話のメールアドレス", "phone@mobile.jp");
  }

  // Runs one command with fresh switches, as the receive cycle hands it over.
  std::string Run(std::string_view body_utf8) {
    current.switches = ItemSwitches{};
    // A known subject that is not a reply's own, so a command that fails to set one is noticed.
    current.mail.subject = "original";
    // The reply is in Shift_JIS, which is why expected texts go through S before they are
    // compared.
    return interpreter.Interpret(S(body_utf8));
  }
  // The two flags belong to the current item and are set afresh by each Run, so check them before
  // running another command.
  void ExpectSwitches(bool mail_filter, bool detail) {
    EXPECT_EQ(current.switches.mail_filter_flag, mail_filter);
    EXPECT_EQ(current.switches.detail_flag, detail);
  }

  // Members are constructed in the order of their declaration, so ports and context must stay
  // ahead of the interpreter that receives them.
  RecordingPorts ports;
  ScriptContext context;
  CommandInterpreter interpreter;
};

TEST_F(CommandInterpreterTest, EveryCommandStartsFastPollAndRepliesAsTheRelay) {
  Run("#X");
  // Even a command that is not known counts as a sign of the phone and starts the fast poll.
  EXPECT_EQ(ports.fast_polls, 1);
  EXPECT_EQ(current.mail.subject, S("Toviコマンド受付"));
  EXPECT_EQ(current.mail.sender_name, "Tovi");
  EXPECT_EQ(current.mail.sender_address, "tovi@relay.jp");
}

TEST_F(CommandInterpreterTest, UnknownLettersAndAnEmptyMenuCallGiveTheCommandList) {
  const std::string list =
      S("*ToviCommands*\n#B お気に入り\n#U ページ読込\n#L リンクを辿る\n#G フォーム送信\n"
        "#M メール送信\n#N 拡張Mail送信\n#S 停止/開始\n#D KPXメニュー一覧\n");
  // An unknown letter in either case, "#@" without a menu word, and the start character alone all
  // lead to the same list.
  for (const char* body : {"#X", "#@", "#", "#x anything"}) {
    EXPECT_EQ(Run(body), list) << body;
    ExpectSwitches(false, true);
  }
}

TEST_F(CommandInterpreterTest, PageCommandLoadsOrExplains) {
  // The command letter may be lower case, and the reply is the page's text with nothing added.
  EXPECT_EQ(Run("#u example"), "page of example");
  EXPECT_EQ(ports.loads, std::vector<std::string>{"example"});
  ExpectSwitches(true, true);

  // The line end does not count as an argument, so this gives the usage, with both switches off.
  EXPECT_EQ(Run("#U\r\n"), S("Uコマンド\n使い方\n#U <URL>"));
  ExpectSwitches(false, false);
}

TEST_F(CommandInterpreterTest, LinkCommandFollowsExistingLinksOnly) {
  ports.page.links = {"http://a.jp/1", "http://a.jp/2"};
  // Links are numbered from 1, so 2 picks the second of the two addresses.
  EXPECT_EQ(Run("#L 2"), "page of http://a.jp/2");
  EXPECT_EQ(ports.delays, std::vector<Milliseconds>{Milliseconds(500)});
  // The address followed is also left in the script context, where scripts that run later find it.
  EXPECT_EQ(context.workshop.url, "http://a.jp/2");
  ExpectSwitches(true, true);

  // One past the last link, one below the first, and a number far out of range.
  for (const char* body : {"#L 3", "#L 0", "#L 5001"}) {
    EXPECT_EQ(Run(body), S("存在しないリンク番号です\n")) << body;
    ExpectSwitches(false, true);
  }
  EXPECT_EQ(Run("#L x"), S("リンク番号が数値ではありません\n送信されたコマンド→x"));
  ExpectSwitches(false, false);
  // Still only the load from "#L 2"; none of the refused numbers reached the port.
  EXPECT_EQ(ports.loads.size(), 1u);
}

TEST_F(CommandInterpreterTest, FormCommandSubmitsOrGivesItsUsage) {
  const std::string usage =
      S("Gコマンド\n使い方\n⊂A:入力⊃⊂B:検索ボタン⊃の場合は、Aが「テキスト入力エリア」でBが「検索」"
        "ボタンです。\n「パソコン」と入力して、検索ボタンを押したい時には#G Aパソコン "
        "BとすればOKです");
  EXPECT_EQ(Run("#G Aパソコン B"), usage);  // no page with a form yet
  ExpectSwitches(false, false);

  ports.page.form.action = "http://a.jp/search";
  // The fields are lettered in their order: A is the text field q and B the button go. "#G Aabc B"
  // therefore fills q with abc and presses go.
  ports.page.form.fields = {{"TEXT", "q", ""}, {"SUBMIT", "go", "Go"}};
  const std::string reply = Run("#G Aabc B");
  ASSERT_EQ(ports.loads.size(), 1u);
  // rfind with position 0 matches only at the start, so this checks that the address begins with
  // the form's action and a question mark.
  EXPECT_EQ(ports.loads[0].rfind("http://a.jp/search?", 0), 0u) << ports.loads[0];
  EXPECT_NE(ports.loads[0].find("q="), std::string::npos);
  EXPECT_EQ(reply, "page of " + ports.loads[0]);
  ExpectSwitches(true, true);
}

TEST_F(CommandInterpreterTest, BookmarkCommandOpensListsAndRefuses) {
  // Works on the same settings object as the interpreter, so the favorites registered here are the
  // ones "#B" numbers.
  web::FavoritesList favorites(settings);
  for (const char* url : {"www.a.jp/", "www.b.jp/", "www.c.jp/"}) {
    std::string field = url;
    // Register takes the address by reference and needs a variable; an empty return value means
    // success.
    ASSERT_EQ(favorites.Register(S("頁"), field), "");
  }
  EXPECT_EQ(Run("#B 2"), "page of Http://www.b.jp/");
  ExpectSwitches(true, true);

  // Only a number above the last bookmark, here 4 of 3, gets a message of its own; 0 and text that
  // is no number bring the list instead.
  EXPECT_EQ(Run("#B 4"), S("ブックマーク番号が大きすぎます\nブックマーク番号は3までです\n"
                           "指定されたコマンド→4"));
  // The bookmark help replaces the usual reply subject Toviコマンド受付.
  EXPECT_EQ(current.mail.subject, S("BookMarkコマンド"));
  ExpectSwitches(false, false);

  const std::string list =
      S("ブックマークコマンドの使い方\n#B <ブックマーク番号>\n[1]頁\n[2]頁\n[3]頁\n");
  for (const char* body : {"#B", "#B x", "#B 0"}) {
    EXPECT_EQ(Run(body), list) << body;
    EXPECT_EQ(current.mail.subject, S("BookMarkコマンド"));
    ExpectSwitches(false, false);
  }
}

TEST_F(CommandInterpreterTest, MenuCallSetsTheMenuWordsAndRepliesEmpty) {
  // The first word becomes the menu command and the rest stays one option string, blanks included.
  // The command itself gives no reply text.
  EXPECT_EQ(Run("#@ NEWS sports today"), "");
  EXPECT_EQ(current.switches.menu_command, "NEWS");
  EXPECT_EQ(current.switches.menu_option, "sports today");
  ExpectSwitches(true, true);
}

TEST_F(CommandInterpreterTest, StopNeedsTheExactControlPassword) {
  EXPECT_EQ(Run("#S anything"), S("パスワードが違います"));  // no password set: never stops
  EXPECT_EQ(Run("#S"), S("パスワードが違います"));
  EXPECT_FALSE(state.command_stopped);

  Set("制御用パスワード", "Secret");
  // Letter case counts, and so does the trailing blank in the next try; neither may stop the
  // relay.
  EXPECT_EQ(Run("#S secret"), S("パスワードが違います"));
  EXPECT_EQ(Run("#S Secret "), S("パスワードが違います"));
  EXPECT_FALSE(state.command_stopped);

  EXPECT_EQ(Run("#S Secret"),
            S("Toviは停止しました\nふたたびToviを開始させるには#Sを送信してください"));
  ExpectSwitches(false, false);
  // A successful stop leaves three traces: the state flag, a system line in the monitor and a SYS
  // row.
  EXPECT_TRUE(state.command_stopped);
  EXPECT_TRUE(MonitorShows("コマンド受信によるTovi停止", NaviColour::kSys));
  ASSERT_FALSE(monitor.rows().empty());
  EXPECT_EQ(monitor.rows().back().action, "SYS");
  EXPECT_EQ(monitor.rows().back().content, S("コマンドによって停止しました"));
}

TEST_F(CommandInterpreterTest, MenuListShowsRowsWithACommandEnabledOrNot) {
  EXPECT_EQ(Run("#D"), S("KPXメニュー一覧\n登録数0\n登録なし"));
  ExpectSwitches(false, true);

  // The registry stores its rows in the settings the interpreter reads, so they show up in the
  // next "#D".
  ScriptRegistry registry(settings);
  registry.Append({"news", true, S("通常"), "", "NEWS", "", S("毎日"), "", ""});
  registry.Append({"plain", true, S("通常"), "", "", "", S("毎日"), "", ""});
  registry.Append({"weather", false, S("通常"), "", S("天気"), "", S("毎日"), "", ""});
  // "plain" has no menu command and is left out, so the count is 2 of 3 rows. "weather" is
  // disabled but still listed.
  EXPECT_EQ(Run("#D"), S("KPXメニュー一覧\n登録数2\nnews\n →#@ NEWS\nweather\n →#@ 天気\n"));
}

TEST_F(CommandInterpreterTest, MailCommandSendsTheSecondWordAsBody) {
  Set("発信者の名前", "Me");
  Set("メール発信時のメールアドレス", "me@home.jp");
  // Only the second word, "body", is mailed; "text" after it is not part of the message.
  EXPECT_EQ(Run("#M someone@x.jp body text"),
            S("メール送信Me <me@home.jp>よりsomeone@x.jp宛に次の文章をメールしました【body】"));
  ASSERT_EQ(ports.sent.size(), 1u);
  const OutgoingMail& mail = ports.sent[0];
  EXPECT_EQ(mail.to, "someone@x.jp");
  EXPECT_EQ(mail.from, "Me <me@home.jp>");
  EXPECT_EQ(mail.subject, "");
  EXPECT_EQ(mail.body, "body");
  EXPECT_FALSE(mail.important);
  EXPECT_EQ(context.menu_args[3], "text");  // split as a menu option, for the scripts after
  // The size is that of the mailed body: "body" has 4 bytes.
  EXPECT_EQ(monitor.rows().back().content,
            S("コマンドによるメール送信 4bytes / mailto:someone@x.jp"));
  ExpectSwitches(false, true);
}

// In "#M  body" the second blank leaves the first word empty, so the address counts as missing and
// the quoted argument keeps its leading blank. "#N" needs all four words and gives its usage with
// three.
TEST_F(CommandInterpreterTest, MailCommandsExplainWhatIsMissing) {
  struct Case {
    const char* body;
    const char* reply;
  } cases[] = {
      {"#M", "Mコマンド\n使い方\n#M 送信先アドレス 本文\n(件名は空白になります)"},
      {"#M someone@x.jp", "本文が記入されていません\n送信されたコマンド\nsomeone@x.jp"},
      {"#M  body", "送信先のメールアドレスが記入されていません\n送信されたコマンド\n body"},
      {"#N", "Nコマンド\n使い方\n#N 登録番号 送信先アドレス タイトル 本文\n"},
      {"#N 1 a@x.jp title", "Nコマンド\n使い方\n#N 登録番号 送信先アドレス タイトル 本文\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.body), S(c.reply)) << c.body;
    ExpectSwitches(false, true);
  }
  EXPECT_TRUE(ports.sent.empty());
}

TEST_F(CommandInterpreterTest, IdentityMailCommandChoosesTheSender) {
  // The number in the command picks the settings whose names end in it, here 3 for name and
  // address.
  Set("発信者の名前3", "Three");
  Set("メール発信時のメールアドレス3", "three@home.jp");
  EXPECT_EQ(
      Run("#N 3 a@x.jp 件名 本文"),
      S("メール送信Three <three@home.jp>よりa@x.jp宛に、件名【件名】で次の文章をメールしました"
        "【本文】"));
  ASSERT_EQ(ports.sent.size(), 1u);
  EXPECT_EQ(ports.sent[0].subject, S("件名"));
  EXPECT_EQ(ports.sent[0].body, S("本文"));
  // The chosen identity also becomes the sender of the current item, not only of the mail sent.
  EXPECT_EQ(current.mail.sender_address, "three@home.jp");

  // An identity beyond 1..5 keeps the relay's own sender.
  Run("#N 9 a@x.jp t b");
  EXPECT_EQ(ports.sent.back().from, "Tovi <tovi@relay.jp>");
}

// Runs the same interpreter with the control password required for commands that load pages or
// send mail.
class CommandPasswordTest : public CommandInterpreterTest {
 protected:
  CommandPasswordTest() {
    settings.SetBool("CommandPasswordRequired", true);
    Set("制御用パスワード", "Sesame");
    // The page offers a link and a form, so "#L 1" and "#G Aabc" could act; when they do not, the
    // password check is the reason.
    ports.page.links = {"http://a.jp/1"};
    ports.page.form.action = "http://a.jp/search";
    ports.page.form.fields = {{"TEXT", "q", ""}};
  }
  // What the command did at the ports: pages loaded and mails handed over.
  std::size_t Acts() const { return ports.loads.size() + ports.sent.size(); }
};

// The password must be the whole first word: "Sesam" and "Sesame2" are both refused. A bare "#U"
// is refused too, before any usage is shown.
TEST_F(CommandPasswordTest, CommandsThatActForTheUserNeedThePasswordFirst) {
  struct Case {
    const char* body;
    bool carried_out;
  } cases[] = {
      {"#U Sesame example", true},
      {"#U sesame example", false},  // letter case counts
      {"#U example", false},
      {"#U", false},
      {"#U Sesam example", false},
      {"#U Sesame2 example", false},
      {"#L Sesame 1", true},
      {"#L 1", false},
      {"#G Sesame Aabc", true},
      {"#G Aabc", false},
      {"#M Sesame a@x.jp body", true},
      {"#M a@x.jp body", false},
      {"#M Wrong a@x.jp body", false},
      {"#N Sesame 1 a@x.jp title body", true},
      {"#N 1 a@x.jp title body", false},
      {"#U Sesame　example", true},  // a full-width blank ends the password as well
  };
  for (const Case& c : cases) {
    const std::size_t before = Acts();
    const std::string reply = Run(c.body);
    // The recordings grow over the loop, so each case is judged by the difference: one load or
    // mail when carried out, none when refused.
    EXPECT_EQ(Acts() - before, c.carried_out ? 1u : 0u) << c.body;
    if (!c.carried_out) {
      EXPECT_EQ(reply, S("パスワードが違います")) << c.body;
      ExpectSwitches(false, false);
    }
    // The password must not appear in a reply or a monitor line, whether the command was carried
    // out or not.
    EXPECT_EQ(reply.find("Sesame"), std::string::npos) << c.body;
    for (const auto& line : monitor.lines()) {
      EXPECT_EQ(line.text.find("Sesame"), std::string::npos) << c.body;
    }
  }
  // The first entries belong to the first accepted cases: "#U Sesame example" for the loads, and
  // the "#M" and then the "#N" case for the mails.
  EXPECT_EQ(ports.loads[0], "example");  // the password is not part of the address
  EXPECT_EQ(ports.sent[0].to, "a@x.jp");
  EXPECT_EQ(ports.sent[0].body, "body");
  EXPECT_EQ(ports.sent[1].subject, "title");
  EXPECT_TRUE(MonitorShows("Uコマンドに制御用パスワードがないか違うため、実行しませんでした",
                           NaviColour::kErr));
}

TEST_F(CommandPasswordTest, RepliesThatQuoteTheArgumentLeaveThePasswordOut) {
  EXPECT_EQ(Run("#L Sesame x"), S("リンク番号が数値ではありません\n送信されたコマンド→x"));
  EXPECT_EQ(Run("#M Sesame a@x.jp"), S("本文が記入されていません\n送信されたコマンド\na@x.jp"));
  // The password is cut off before the argument is split, so menu_args[1] is the address and not
  // the password.
  EXPECT_EQ(current.switches.menu_option, "a@x.jp");  // what the scripts after it see
  EXPECT_EQ(context.menu_args[1], "a@x.jp");
  // With the right password and nothing after it, the argument is empty and the usage appears as
  // it does without a password.
  EXPECT_EQ(Run("#U Sesame"), S("Uコマンド\n使い方\n#U <URL>"));
}

TEST_F(CommandPasswordTest, AnEmptyControlPasswordOpensNothing) {
  Set("制御用パスワード", "");
  // Two blanks make the first word empty, which would equal the empty password; it is refused all
  // the same.
  EXPECT_EQ(Run("#U  example"), S("パスワードが違います"));
  EXPECT_EQ(Run("#U example"), S("パスワードが違います"));
  EXPECT_EQ(Acts(), 0u);
}

TEST_F(CommandPasswordTest, OtherCommandsAndTheSettingOffNeedNone) {
  EXPECT_EQ(Run("#D"), S("KPXメニュー一覧\n登録数0\n登録なし"));
  EXPECT_EQ(Run("#B"), S("ブックマークコマンドの使い方\n#B <ブックマーク番号>\n"));
  // The interpreter already exists at this point, so the setting has to be read for each command
  // and not only at construction.
  settings.SetBool("CommandPasswordRequired", false);
  EXPECT_EQ(Run("#U example"), "page of example");
}

// The manual shows the command list as the phone receives it, and explains every command in it.
TEST_F(CommandInterpreterTest, TheManualShowsTheCommandListAndExplainsEachCommand) {
  const std::string manual = tovi::testing::ReadFile(std::filesystem::path(TOVI_HELP_DIR) /
                                                     std::string(HelpFileName(HelpBook::kManual)));
  const std::string reply = SjisToUtf8(Run("#X"));
  // The whole reply has to stand in the manual word for word, so a change to the command list
  // needs the same change there.
  const std::string shown = "<pre class=\"phone\">" + reply + "</pre>";
  EXPECT_NE(manual.find(shown), std::string::npos) << reply;
  const std::vector<std::string> lines = SplitLines(reply);
  ASSERT_GT(lines.size(), 1u);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const std::string letter = lines[i].substr(1, 1);  // after the start character
    EXPECT_NE(manual.find("id=\"command-" + letter + "\""), std::string::npos) << lines[i];
  }
  EXPECT_NE(manual.find("id=\"command-menu\""), std::string::npos);  // "#@", not listed
}

}  // namespace
}  // namespace tovi
