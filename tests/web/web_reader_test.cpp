// FetchPage and its callers against a real HTTP server on 127.0.0.1, on virtual time.

#include "web/web_reader.h"

#include <gtest/gtest.h>

#include "http_test_server.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"
#include "text/code_page.h"
#include "web/page_difference.h"

namespace tovi::web {
namespace {

using tovi::testing::HttpTestServer;
using tovi::testing::TempDir;

// Loads pages from a local HTTP server through a WebReader and checks what comes out: the
// delivered text, the current item, the monitor's lines and rows, and the stored copies used for
// differences. The server and its page folder live for the whole suite, so a page written by one
// test stays there for later ones, while the reader and its state are built anew for each test. A
// test usually writes a page with Serve, fetches it, then reads the result through Text, HasText
// and HasRow. These three let expectations be written in UTF-8, although the program keeps its
// text in Shift_JIS.
class WebReaderTest : public ::testing::Test, public tovi::testing::SettingsFixture {
 protected:
  static void SetUpTestSuite() {
    // The folder comes first because the server is built on its path; the teardown runs in the
    // opposite order, so the server never outlives the folder it serves.
    pages = new TempDir;
    server = new HttpTestServer(pages->path());
  }
  static void TearDownTestSuite() {
    delete server;
    delete pages;
  }

  WebReaderTest()
      : folder(dir / "home"),
        reader(settings, monitor, loop, state, current, folder, MakeCurlPageFetcher()) {
    // This mark starts each link in the delivered text, so the expected texts contain "§1next" for
    // the first link.
    settings.SetText("リンクを表す文字", Utf8ToSjis("§"));
    settings.SetBool("Web差分を出力する", true);
    settings.SetBool("Web差分からフォームを除外", true);
    settings.SetBool("WebNoDownLoad", true);
  }

  // Writing the same name again replaces the page, which is how a test changes a page between two
  // fetches.
  void Serve(const char* name, const char* utf8_html) {
    tovi::testing::WriteFile(pages->path() / name, Utf8ToSjis(utf8_html));
  }
  std::string Text() const { return SjisToUtf8(reader.source_text()); }
  // The whole line and its colour must match. An error line is found only when the caller passes
  // kErr, because the default is kSys.
  bool HasText(const char* utf8, NaviColour colour = NaviColour::kSys) const {
    for (const auto& line : monitor.lines()) {
      if (line.text == Utf8ToSjis(utf8) && line.colour == colour) return true;
    }
    return false;
  }
  bool HasRow(const char* action, const std::string& content) const {
    for (const auto& row : monitor.rows()) {
      if (row.action == action && row.content == Utf8ToSjis(content)) return true;
    }
    return false;
  }

  static TempDir* pages;
  static HttpTestServer* server;
  // Members are built in the order of declaration, and the reader is built from folder, state and
  // current, so it has to stay below them.
  ProgramFolder folder;
  RelayState state;
  CurrentItem current;
  WebReader reader;
};
TempDir* WebReaderTest::pages = nullptr;
HttpTestServer* WebReaderTest::server = nullptr;

TEST_F(WebReaderTest, LoadsConvertsAndLogsThePage) {
  ASSERT_TRUE(reader.FetchPage(server->Url("/final")));
  EXPECT_EQ(Text(), "§1next\r\n");
  // The number after the mark in the text is the index for Link, which gives the full address.
  EXPECT_EQ(reader.page().Link(1), server->Url("/next"));
  EXPECT_EQ(current.web_url, server->Url("/final"));
  EXPECT_EQ(current.web_title, "Final");
  EXPECT_TRUE(HasText("画像読み込みなし"));
  EXPECT_TRUE(HasRow("Web", "Open \"" + server->Url("/final") + "\""));
  // Both waits belong to one successful load and add up to 1500 ms, the bound that
  // StopEndsTheWaits checks against.
  EXPECT_TRUE(HasRow("Delay", "1000ms 待ち"));
  EXPECT_TRUE(HasRow("Delay", "500ms 待ち"));
  EXPECT_TRUE(HasRow("Cache", PageCopyName(server->Url("/final"))));
}

TEST_F(WebReaderTest, AddressWithoutSchemeGetsHttp) {
  const std::string bare = server->Url("/utf8").substr(7);
  ASSERT_TRUE(reader.FetchPage(bare));
  EXPECT_TRUE(HasRow("Web", "Open \"Http://" + bare + "\""));
  EXPECT_EQ(Text(), "本文です\r\n");
  EXPECT_EQ(SjisToUtf8(current.web_title), "日本語の題");
}

TEST_F(WebReaderTest, EucAndShiftJisPagesAreConverted) {
  ASSERT_TRUE(reader.FetchPage(server->Url("/euc")));
  EXPECT_EQ(Text(), "EUC本文\r\n");
  EXPECT_EQ(SjisToUtf8(current.web_title), "イーユーシー");
  ASSERT_TRUE(reader.FetchPage(server->Url("/sjis")));
  EXPECT_EQ(Text(), "シフトJIS本文\r\n");
}

TEST_F(WebReaderTest, ImagesAreLoadedOnTheWebPageOrWhenAllowed) {
  // The setting is the negative of what the monitor line says: false means that images are loaded.
  settings.SetBool("WebNoDownLoad", false);
  reader.FetchPage(server->Url("/final"));
  EXPECT_TRUE(HasText("画像読み込みあり"));
  // Without this the lines of the first fetch would still be there and the second check for
  // absence would fail.
  monitor.Clear();
  settings.SetBool("WebNoDownLoad", true);
  // While the web page is showing, neither image line appears, even though WebNoDownLoad is on
  // again.
  reader.set_web_page_showing(true);
  reader.FetchPage(server->Url("/final"));
  EXPECT_FALSE(HasText("画像読み込みなし"));
  EXPECT_FALSE(HasText("画像読み込みあり"));
}

TEST_F(WebReaderTest, APageThatNeverCompletesTimesOut) {
  loop.set_background_grace(Milliseconds(100));
  const std::string address = server->Url("/never");
  EXPECT_FALSE(reader.FetchPage(address));
  // After a failure the source text is still the notice put up while loading, with a bare newline
  // in it and no page text.
  EXPECT_EQ(Text(), "ホームページ読込み中...\nしばらくお待ちください");
  EXPECT_EQ(SjisToUtf8(current.web_title), "ウェブを読み込めません[" + address + "]");
  EXPECT_TRUE(HasRow("Web", "TimeOut"));
  EXPECT_TRUE(
      HasText(("ウェブ[" + address + "]を読み込むことができません").c_str(), NaviColour::kErr));
  // A failed page is neither compared nor stored.
  EXPECT_FALSE(std::filesystem::exists(folder.web_dir() / PageCopyName(address)));
}

TEST_F(WebReaderTest, ASlowPageArrivesWithinTheLimit) {
  ASSERT_TRUE(reader.FetchPage(server->Url("/slow?0.3")));
  EXPECT_EQ(Text(), "late\r\n");
}

TEST_F(WebReaderTest, ARefusedConnectionFailsAtOnce) {
  EXPECT_FALSE(reader.FetchPage("http://127.0.0.1:1/"));
  EXPECT_EQ(SjisToUtf8(current.web_title), "ウェブを読み込めません[http://127.0.0.1:1/]");
  // Now() less the clock's zero point is the virtual time used so far. Staying under kPageLimit
  // shows that a refusal does not wait for the time limit.
  EXPECT_LT(loop.Now() - EventLoop::Clock::time_point{}, kPageLimit);
}

TEST_F(WebReaderTest, RepeatedFetchesDeliverOnlyChanges) {
  Serve("news.html", "<body>一行目\n二行目\n<form action=a><input name=q></form>\n</body>");
  const std::string address = server->Url("/news.html");
  // The first fetch has no stored copy to compare with, so the whole page is delivered, including
  // the form's input mark.
  reader.FetchPage(address);
  EXPECT_EQ(Text(), "一行目\r\n二行目\r\n⊂A:入力⊃\r\n");
  // The page is unchanged, yet the form line comes again: with the exclusion setting on, forms
  // take no part in the difference and are delivered each time.
  reader.FetchPage(address);
  EXPECT_EQ(Text(), "⊂A:入力⊃\r\n");
  // The new page has one more line and no form, so only the inserted line is left to deliver.
  Serve("news.html", "<body>一行目\n新着\n二行目\n</body>");
  reader.FetchPage(address);
  EXPECT_EQ(Text(), "新着\r\n");
  reader.FetchPage(address);
  // With no change and no form there would be no text at all, and this notice stands in for it.
  EXPECT_EQ(Text(), "ウェブ巡回を自動的に行いましたが変更された箇所はありませんでした");
}

TEST_F(WebReaderTest, Navigate2DeliversWholeThenNavigateOnlyChanges) {
  Serve("n2.html", "<body>a\nb\n</body>");
  const std::string address = server->Url("/n2.html");
  reader.FetchPage(address);
  // The second value asks for changes only. With false the stored copy is passed over, so both
  // lines come although the same page was fetched just before.
  LoadedPage whole = reader.LoadPage({address, false, kPageLimit});
  EXPECT_TRUE(whole.loaded);
  EXPECT_TRUE(whole.ignored_stored_copy);
  EXPECT_EQ(SjisToUtf8(whole.text), "a\r\nb\r\n");
  Serve("n2.html", "<body>a\nb\nc\n</body>");
  // The stored copy holds a and b and the page now holds a, b and c, so c alone is delivered.
  LoadedPage changes = reader.LoadPage({address, true, kPageLimit});
  EXPECT_FALSE(changes.ignored_stored_copy);
  EXPECT_EQ(SjisToUtf8(changes.text), "c\r\n");
}

TEST_F(WebReaderTest, OpenRefusesBackslashAndSetsTheDifferenceSwitch) {
  // The refusal comes back as the return value, and the empty monitor shows that no load was
  // started. An empty address also loads nothing, but returns no message.
  EXPECT_EQ(SjisToUtf8(reader.Open("http://h/a\\b", true)), "URLに不正な文字があります");
  EXPECT_TRUE(monitor.rows().empty());
  EXPECT_EQ(reader.Open("", true), "");
  EXPECT_TRUE(monitor.rows().empty());
  // The second byte of ソ is the backslash's byte, but no backslash.
  EXPECT_EQ(reader.Open(server->Url("/") + Utf8ToSjis("ソ"), true), "");
  EXPECT_FALSE(monitor.rows().empty());
  Serve("open.html", "<body>x\n</body>");
  reader.Open(server->Url("/open.html"), true);
  // With false the page comes whole although its copy was stored by the call before; a comparison
  // would have given the notice of no changes.
  EXPECT_EQ(reader.Open(server->Url("/open.html"), false), "");
  EXPECT_EQ(Text(), "x\r\n");
  EXPECT_TRUE(reader.diff_switch());
}

TEST_F(WebReaderTest, FormSubmissionLoadsTheResult) {
  ASSERT_TRUE(reader.FetchPage(server->Url("/form")));
  // Each word starts with the letter of a form field: "Bhello" puts hello into q, and "C" adds
  // s=Go. The field h=1 is sent without being named.
  SubmitResult submit = tovi::web::SubmitForm("Bhello C", reader.page().form);
  ASSERT_EQ(submit.message, "");
  ASSERT_TRUE(reader.FetchPage(submit.address));
  EXPECT_NE(Text().find("query=&h=1&q=hello&s=Go"), std::string::npos);
  // This goes through the reader's own SubmitForm, which sends "x=1" as the body instead of
  // putting it into the address.
  LoadedPage posted = reader.SubmitForm({server->Url("/post"), true, "x=1", kPageLimit});
  EXPECT_NE(SjisToUtf8(posted.text).find("posted=x=1"), std::string::npos);
}

TEST_F(WebReaderTest, HtmlMailIsConvertedWithoutAPage) {
  current.web_url.clear();
  const std::string text = reader.ConvertHtmlMail(
      Utf8ToSjis("<html><body><p>メール&amp;本文</p><a href=\"http://x.jp/\">x</a>"
                 "<form action=a><input name=q></form></body></html>"));
  // The entity is decoded and the link gets its mark, but the form leaves no input mark in the
  // text and no fields in the page.
  EXPECT_EQ(SjisToUtf8(text), "メール&本文§1x");
  EXPECT_TRUE(reader.page().form.fields.empty());
  EXPECT_EQ(reader.source_text(), text);
  EXPECT_EQ(reader.page().Link(1), "http://x.jp/");
  EXPECT_TRUE(monitor.rows().empty());
}

TEST_F(WebReaderTest, StopEndsTheWaits) {
  // The flag is set before the fetch. The page still loads, but the waits of 1000 and 500 ms are
  // cut short, so less than 1500 ms of virtual time passes.
  state.stop_requested = true;
  ASSERT_TRUE(reader.FetchPage(server->Url("/final")));
  EXPECT_LT(loop.Now() - EventLoop::Clock::time_point{}, Milliseconds(1500));
}

}  // namespace
}  // namespace tovi::web
