// The web page: its options edit the live settings with their visibility rules, "開く" reads
// a page of a local HTTP server into the phone text with WebURL and WebTitle, the difference
// choice, the favorites list with its editor and the minute tick relaying a favorite to a real
// SMTP sink, and the browser view following the pages it shows.

#include "gui/web_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <fstream>

#include "../web/http_test_server.h"
#include "gui/browser_view.h"
#include "gui/favorite_editor_dialog.h"
#include "gui/start_condition_dialog.h"
#include "support/dovecot_server.h"
#include "support/smtp_sink.h"
#include "support/test_peers.h"
#include "window_fixture.h"

namespace tovi {
namespace {

using testing::Sj;

// Exercises the web page against an HTTP server that serves files from the test's own folder, so a
// test changes "the web" by rewriting a file. An address typed and opened flows through the
// relay's reader into the phone text, the current URL and title, and the address list; favorites
// are then made from the loaded page and read back from the tree's columns. One test adds POP and
// SMTP peers and calls the minute tick by hand, and another loads pages in the browser view. Modal
// answers are queued before the click that needs them.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The temporary stream is closed at the end of the statement, so the server can read the complete
// page at once. An existing file is replaced, which is how tests publish a changed page.
void WritePage(const std::filesystem::path& file, const std::string& title,
               const std::string& body) {
  std::ofstream(file) << "<html><head><meta charset=\"UTF-8\"><title>" << title
                      << "</title></head><body>\n"
                      << body << "\n</body></html>\n";
}

class WebPageTest : public ::testing::Test, public testing::WindowFixture {
 protected:
  // The pages are written before the window opens. The news page links to the sports page, giving
  // tests one link to number and follow.
  void SetUp() override {
    std::filesystem::create_directories(site);
    WritePage(site / "news.html", "ニュース",
              "今日の話題\n<a href=\"/sports.html\">スポーツ</a>\n天気は晴れ");
    WritePage(site / "sports.html", "スポーツ", "試合結果");
    Open();
  }

  gui::WebPage& page() { return window().web_page(); }
  // Returns one column's texts from the top row down, so a single comparison checks the values,
  // their order and the number of favorites.
  QStringList Column(int column) {
    QStringList texts;
    for (int i = 0; i < page().favorites()->topLevelItemCount(); ++i) {
      texts << page().favorites()->topLevelItem(i)->text(column);
    }
    return texts;
  }
  // Fills the address box as typing would, without opening anything; ClickOpen does that.
  void Type(const std::string& address) {
    page().address_box()->setEditText(QString::fromStdString(address));
  }
  void ClickOpen() { Find<QPushButton>("open")->click(); }

  // Prints the core's log for a failed test. It runs before the fixture's destructor resets the
  // runtime, and the null test covers a setup that ended before Open.
  void TearDown() override {
    if (HasFailure() && runtime) {
      for (const auto& line : tovi().monitor().lines()) std::cerr << SjisToUtf8(line.text) << "\n";
    }
  }

  // Member order matters: `dir` in the base exists first, then this path, then the server that
  // takes it.
  std::filesystem::path site = dir / "site";
  testing::HttpTestServer http{site};
};

TEST_F(WebPageTest, OptionsEditTheLiveSettingsAndShowTheirDependentControls) {
  auto* difference = Find<QCheckBox>("Web差分を出力する");
  auto* forms = Find<QCheckBox>("Web差分からフォームを除外");
  auto* limit = Find<QCheckBox>("送信するURLの文字数を制限する");
  auto* length = Find<QSpinBox>("送信URL文字数制限");
  // A precondition: the click below switches the option off only if it starts on.
  ASSERT_TRUE(difference->isChecked());
  // Asked relative to the web page itself, so the answer does not depend on which page the window
  // is showing.
  EXPECT_TRUE(forms->isVisibleTo(&page()));
  difference->click();
  EXPECT_FALSE(settings().GetBool("Web差分を出力する"));
  EXPECT_FALSE(forms->isVisibleTo(&page()));
  ASSERT_TRUE(limit->isChecked());
  length->setValue(80);
  EXPECT_EQ(settings().GetInt("送信URL文字数制限"), 80);
  limit->click();
  EXPECT_FALSE(settings().GetBool("送信するURLの文字数を制限する"));
  EXPECT_FALSE(length->isVisibleTo(&page()));
  auto* mark = Find<QLineEdit>("リンクを表す文字");
  EXPECT_EQ(mark->toolTip(), U("ウェブを読み込んだ場合にリンクを示す記号を指定します"));
  // Selecting the old mark makes the typed "*" replace it instead of being added to it.
  mark->selectAll();
  QTest::keyClicks(mark, "*");
  EXPECT_EQ(settings().GetText("リンクを表す文字"), "*");
  Find<QCheckBox>("自動処理時にウェブ更新なければ送信しない")->click();
  EXPECT_FALSE(settings().GetBool("自動処理時にウェブ更新なければ送信しない"));
  // Ends the runtime before the file is read by the separate `config get` process.
  ASSERT_TRUE(runtime->Shutdown());
  EXPECT_EQ(ConfigGet("送信URL文字数制限"), "80");
  EXPECT_EQ(ConfigGet("Web差分を出力する"), "false");
}

TEST_F(WebPageTest, OpenPutsThePhoneTextWithNumberedLinksAndSetsWebUrlAndTitle) {
  Type(http.Url("/news.html"));
  ClickOpen();
  const QString text = page().phone_text()->toPlainText();
  EXPECT_TRUE(text.contains(U("今日の話題"))) << text.toStdString();
  // The link appears in the text as its number followed by its caption.
  EXPECT_TRUE(text.contains(U("§1スポーツ"))) << text.toStdString();
  // Numbers in the text start at 1 and the list at 0, so §1 is links[0]. The page's relative
  // "/sports.html" has become a full address.
  EXPECT_EQ(runtime->relay().web_reader().page().links.at(0), http.Url("/sports.html"));
  EXPECT_EQ(tovi().current().web_url, http.Url("/news.html"));
  EXPECT_EQ(tovi().current().web_title, Sj("ニュース"));
  EXPECT_EQ(page().address_box()->itemText(0), QString::fromStdString(http.Url("/news.html")));
}

TEST_F(WebPageTest, OpenWithTheDifferenceOnShowsOnlyTheChangedLines) {
  // The first opening stores the copy that the second one is compared with.
  Type(http.Url("/news.html"));
  ClickOpen();
  WritePage(site / "news.html", "ニュース",
            "今日の話題\n<a href=\"/sports.html\">スポーツ</a>\n天気は晴れ\n新着あり");
  page().difference_choice()->setCurrentText(U("差分作成有"));
  ClickOpen();
  // Three of the four lines are unchanged, so only the added one is left. trimmed() drops
  // surrounding line breaks.
  EXPECT_EQ(page().phone_text()->toPlainText().trimmed(), U("新着あり"));
  // "差分作成無" ignores the stored copy once: the whole page again.
  page().difference_choice()->setCurrentText(U("差分作成無"));
  ClickOpen();
  EXPECT_TRUE(page().phone_text()->toPlainText().contains(U("今日の話題")));
}

TEST_F(WebPageTest, OpenRefusesABackslashAndIgnoresAnEmptyBox) {
  answers.Then(testing::ModalAnswerer::Dismiss);
  // The literal holds one backslash; the address is refused before it becomes the current URL.
  Type("http://127.0.0.1\\news");
  ClickOpen();
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], U("URLに不正な文字があります"));
  EXPECT_TRUE(tovi().current().web_url.empty());
  Type("");
  ClickOpen();
  // Still one text: the empty box is ignored without a message.
  EXPECT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.unexpected, 0);
}

TEST_F(WebPageTest, RegisterPasteAndDeleteByKeyKeepTheLiveNumberedList) {
  // Answers are used in the order queued, one for each of the two refusals below.
  answers.Then(testing::ModalAnswerer::Dismiss);
  answers.Then(testing::ModalAnswerer::Dismiss);
  Find<QPushButton>("favorite_register")->click();  // no URL
  Find<QPushButton>("favorite_paste")->click();     // nothing loaded yet
  ASSERT_EQ(answers.texts.size(), 2u);
  EXPECT_EQ(answers.texts[0], U("URLを指定してください"));
  EXPECT_EQ(answers.texts[1], U("ブラウザがホームページを読み込んでいません"));

  page().url_field()->setText("example.jp/a");
  Find<QPushButton>("favorite_register")->click();
  EXPECT_EQ(page().url_field()->text(), U("Http://example.jp/a"));
  page().name_field()->setText(U("二番"));
  page().url_field()->setText("http://example.jp/b");
  Find<QPushButton>("favorite_register")->click();
  Type(http.Url("/news.html"));
  ClickOpen();
  Find<QPushButton>("favorite_paste")->click();
  // Three ways in, one numbering: registered without a name, registered with one, and pasted from
  // the loaded page, whose title becomes its name.
  EXPECT_EQ(Column(0), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(Column(1), (QStringList{U("名称なし"), U("二番"), U("ニュース")}));
  EXPECT_EQ(Column(3), (QStringList{U("通常"), U("通常"), U("通常")}));
  EXPECT_EQ(Column(5), (QStringList{U("毎日"), U("毎日"), U("毎日")}));

  QTreeWidget* list = page().favorites();
  // Row 1 is the second favorite. After its deletion the third moves up and is renumbered 2.
  list->setCurrentItem(list->topLevelItem(1));
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(Column(0), (QStringList{"1", "2"}));
  EXPECT_EQ(Column(1), (QStringList{U("名称なし"), U("ニュース")}));
  // A list built anew from the settings shows that the deletion reached the store and not just the
  // tree.
  ASSERT_EQ(web::FavoritesList(settings()).All().size(), 2u);
  EXPECT_EQ(web::FavoritesList(settings()).All()[1].address, http.Url("/news.html"));
  EXPECT_EQ(answers.unexpected, 0);
}

// "お気に入りの編集" as a person fills it: the interval through the start-condition dialog,
// a new name, OK.
testing::ModalAnswerer::Answer EditToHalfHourly(testing::ModalAnswerer& answers) {
  // The answer keeps a reference to `answers` and queues another one while it runs, so the
  // answerer must outlive it.
  return [&answers](QWidget* modal) {
    auto* editor = dynamic_cast<gui::FavoriteEditorDialog*>(modal);
    ASSERT_NE(editor, nullptr);
    editor->name_field()->setText(U("ニュース30分"));
    // Queued before EditStartCondition, which opens the inner dialog and returns once that is
    // closed.
    answers.Then([](QWidget* opened) {
      auto* dialog = dynamic_cast<gui::StartConditionDialog*>(opened);
      ASSERT_NE(dialog, nullptr);
      dialog->choice_button(web::StartConditionDialog::kInterval)->click();
      // The first interval is half an hour; the favorites column later shows it as "00:30".
      dialog->interval_list()->setCurrentIndex(0);
      dialog->accept();
    });
    editor->EditStartCondition();
    EXPECT_EQ(editor->start_condition_label()->text(), U("一定間隔"));
    editor->Ok();
  };
}

TEST_F(WebPageTest, AFavoriteEditedToAnIntervalReachesTheSinkAtItsRunningMinute) {
  using testing::peers::Dovecot;
  // Both peers are needed. The first non-empty reason skips the test, and GTEST_SKIP returns from
  // it.
  for (const std::string& why :
       {Dovecot::Unavailable(), testing::peers::PythonModuleUnavailable("aiosmtpd")}) {
    if (!why.empty()) GTEST_SKIP() << why;
  }
  auto mailbox = Dovecot::Shared().NewMailbox();
  testing::peers::SmtpSink sink(dir / "smtp");
  settings().SetText("POPサーバー", "127.0.0.1");
  settings().SetText("POP-PORT", std::to_string(Dovecot::Shared().pop3_port()));
  settings().SetText("POPアカウント", mailbox->user());
  settings().SetText("POPパスワード", Dovecot::kPassword);
  settings().SetText("SMTPアカウント", "tovi");
  settings().SetText("発信者の名前", "Taro");
  settings().SetText("SMTPサーバー", "127.0.0.1");
  settings().SetText("SMTP-PORT", std::to_string(sink.port()));
  settings().SetText("携帯電話のメールアドレス", "phone@mobile.example.jp");
  settings().SetText("Toviメールアドレス", "tovi@example.jp");
  settings().SetText("メール発信時のメールアドレス", "taro@example.jp");
  // With no delay between mails, the page and its detail piece can arrive within the wait below.
  settings().SetInt("連続送信時のディレイ", 0);
  Type(http.Url("/news.html"));
  ClickOpen();
  Find<QPushButton>("favorite_paste")->click();
  QTreeWidget* list = page().favorites();
  list->setCurrentItem(list->topLevelItem(0));
  // Queued first because EditSelected opens the editor and waits for it to close.
  answers.Then(EditToHalfHourly(answers));
  page().EditSelected();
  EXPECT_EQ(Column(1), (QStringList{U("ニュース30分")}));
  EXPECT_EQ(Column(3), (QStringList{U("一定間隔")}));
  EXPECT_EQ(Column(4), (QStringList{"00:30"}));

  window().start_button()->click();
  ASSERT_TRUE(tovi().state().running);
  // Lets the work begun by the start button finish, so the ticks meet an idle relay.
  ASSERT_TRUE(PumpUntil([&] { return tovi().state().idle; }, 20));
  auto& tick = runtime->relay().commands().minute_tick();
  // Ticks 1 to 29 are given by hand, so half an hour passes without waiting. None may send, as the
  // interval is 30.
  for (int minute = 1; minute < 30; ++minute) tick.OnMinuteTick();
  EXPECT_TRUE(sink.Received().empty());
  // Unchanged since "開く" stored it, the page would be held back; a new line goes out.
  WritePage(site / "news.html", "ニュース", "今日の話題\nlatestheadline");
  // The thirtieth tick makes the favorite due.
  tick.OnMinuteTick();
  // The page and its detail piece.
  ASSERT_TRUE(PumpUntil([&] { return sink.Received().size() >= 2; }, 20));
  // The headline may be in either mail, so they are joined before searching.
  std::string relayed;
  for (const std::string& mail : sink.Received()) relayed += mail;
  EXPECT_NE(relayed.find("phone@mobile.example.jp"), std::string::npos);
  EXPECT_NE(relayed.find("latestheadline"), std::string::npos) << relayed;
  EXPECT_EQ(answers.unexpected, 0);
}

TEST_F(WebPageTest, TheViewFollowsAPageAndItsLinkIntoTheAddressBoxWebUrlAndTitle) {
  window().show();
  window().ShowPage(gui::Page::kWeb);
  gui::BrowserView* view = page().browser();
  ASSERT_NE(view, nullptr);
  bool finished = false;
  bool ok = false;
  // The page's own handler is kept and called first; by the time `finished` is set, the page has
  // already handled the load.
  auto loaded = view->on_loaded;
  view->on_loaded = [&](const QUrl& address, bool success) {
    loaded(address, success);
    finished = true;
    ok = success;
  };
  view->Navigate(QUrl(QString::fromStdString(http.Url("/news.html"))));
  // A load that times out or fails here is taken as a limit of the machine, so the test is skipped
  // rather than failed.
  if (!PumpUntil([&] { return finished; }, 30) || !ok) {
    GTEST_SKIP() << "Qt WebEngine could not load a page here (no GPU/sandbox support or the "
                    "render process did not start); the view's tests need it";
  }
  EXPECT_EQ(tovi().current().web_url, http.Url("/news.html"));
  // The title may arrive after the load has finished, so it is waited for, unlike the address.
  EXPECT_TRUE(PumpUntil([&] { return tovi().current().web_title == Sj("ニュース"); }, 10));
  EXPECT_EQ(page().address_box()->currentText(), QString::fromStdString(http.Url("/news.html")));
  // A link followed in the view.
  finished = false;
  // `finished` was reset just above; left true from the first load, it would end the next wait at
  // once.
  view->Navigate(QUrl(QString::fromStdString(http.Url("/sports.html"))));
  ASSERT_TRUE(PumpUntil([&] { return finished; }, 30));
  EXPECT_EQ(tovi().current().web_url, http.Url("/sports.html"));
  EXPECT_TRUE(PumpUntil([&] { return tovi().current().web_title == Sj("スポーツ"); }, 10));
  EXPECT_TRUE(PumpUntil([&] { return Find<QPushButton>("back")->isEnabled(); }, 10));
  EXPECT_EQ(page().progress()->value(), 100);
}

}  // namespace
}  // namespace tovi
