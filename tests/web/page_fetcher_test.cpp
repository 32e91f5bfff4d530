// The libcurl page fetcher against a real HTTP server on 127.0.0.1.

#include "platform/page_fetcher.h"

#include <gtest/gtest.h>

#include "http_test_server.h"
#include "platform/local_address.h"
#include "support/temp_dir.h"
#include "text/code_page.h"

namespace tovi {
namespace {

using tovi::testing::HttpTestServer;

// Runs the page fetcher against a local server and checks what comes back: converted text, titles,
// final addresses, cookies and errors. The folder and the server are shared by the whole suite,
// while each test gets its own fetcher and so its own cookies. Most tests go through Get, which
// builds the address from the server's port; those that need a body, a cancel flag or a peer
// filter call Fetch directly. The charset and CA file tests need no server.
class PageFetcherTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new tovi::testing::TempDir;
    tovi::testing::WriteFile(folder->path() / "static.html", "<title> Static </title>file");
    server = new HttpTestServer(folder->path());
  }
  static void TearDownTestSuite() {
    // The server goes before the folder, because its child process serves files from there.
    delete server;
    delete folder;
  }

  FetchedPage Get(const std::string& path) {
    return fetcher->Fetch({server->Url(path), ""}, std::make_shared<std::atomic<bool>>(false));
  }

  static tovi::testing::TempDir* folder;
  static HttpTestServer* server;
  std::shared_ptr<PageFetcher> fetcher = MakeCurlPageFetcher();
};
tovi::testing::TempDir* PageFetcherTest::folder = nullptr;
HttpTestServer* PageFetcherTest::server = nullptr;

TEST_F(PageFetcherTest, Utf8PagesArriveInShiftJis) {
  const std::pair<const char*, const char*> cases[] = {
      {"/utf8", "本文です"}, {"/utf8-meta", "メタ本文"}, {"/utf8-plain", "宣言なし"}};
  for (const auto& [path, body] : cases) {
    const FetchedPage page = Get(path);
    ASSERT_TRUE(page.completed) << path << " " << page.error;
    EXPECT_EQ(page.status, 200);
    // The search uses Shift_JIS bytes, so it succeeds only if the fetcher converted the page.
    EXPECT_NE(page.source.find(Utf8ToSjis(body)), std::string::npos) << path;
  }
  EXPECT_EQ(SjisToUtf8(Get("/utf8").title), "日本語の題");
}

TEST_F(PageFetcherTest, OtherCodesArriveAsSent) {
  const FetchedPage sjis = Get("/sjis");
  EXPECT_EQ(sjis.title, Utf8ToSjis("シフト"));
  std::string euc_title;
  // EUC-JP pages are not converted, so the expected title has to be EUC-JP bytes as well.
  ASSERT_TRUE(ConvertFromSjis("EUC-JP", Utf8ToSjis("イーユーシー"), euc_title));
  EXPECT_EQ(Get("/euc").title, euc_title);
}

TEST_F(PageFetcherTest, RedirectsAreFollowedToHttpOnly) {
  const FetchedPage page = Get("/redirect");
  ASSERT_TRUE(page.completed);
  EXPECT_EQ(page.address, server->Url("/final"));
  EXPECT_EQ(page.title, "Final");
  const FetchedPage refused = Get("/to-file");
  EXPECT_FALSE(refused.completed);
  // "root:" is how a Unix password file usually begins; finding it would mean that the redirect
  // had read a local file.
  EXPECT_EQ(refused.source.find("root:"), std::string::npos);
}

TEST_F(PageFetcherTest, CookiesAreKeptAcrossFetches) {
  Get("/set-cookie");
  EXPECT_NE(Get("/show-cookie").source.find("cookie=session=abc123"), std::string::npos);
  // A new fetcher starts without cookies.
  fetcher = MakeCurlPageFetcher();
  // Markup follows "cookie=" directly, which means that the value is empty.
  EXPECT_NE(Get("/show-cookie").source.find("cookie=<"), std::string::npos);
}

TEST_F(PageFetcherTest, ErrorPagesStillCompleteAndFilesAreServed) {
  const FetchedPage missing = Get("/missing");
  // "completed" speaks of the transfer, not of the status: a 404 page arrives whole, with its
  // title.
  EXPECT_TRUE(missing.completed);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.title, "Not here");
  EXPECT_EQ(Get("/static.html").title, "Static");
}

TEST_F(PageFetcherTest, PostSendsTheBody) {
  const FetchedPage page =
      fetcher->Fetch({server->Url("/post"), "a=1&b=2"}, std::make_shared<std::atomic<bool>>());
  EXPECT_NE(page.source.find("posted=a=1&b=2"), std::string::npos);
}

TEST_F(PageFetcherTest, CancelEndsANeverEndingTransfer) {
  // The flag is already set before the fetch starts, so the test needs neither a second thread nor
  // a delay.
  auto cancelled = std::make_shared<std::atomic<bool>>(true);
  const FetchedPage page = fetcher->Fetch({server->Url("/never"), ""}, cancelled);
  EXPECT_FALSE(page.completed);
  EXPECT_FALSE(page.error.empty());
}

TEST_F(PageFetcherTest, RefusedConnectionReportsAnError) {
  const FetchedPage page =
      fetcher->Fetch({"http://127.0.0.1:1/", ""}, std::make_shared<std::atomic<bool>>());
  EXPECT_FALSE(page.completed);
  EXPECT_FALSE(page.error.empty());
}

// Refuses one address only, so that a second loopback address (127.0.0.2) can stand for an
// address the filter allows: both of the tests' servers run on this machine.
PeerFilter RefuseOnly(std::string refused) {
  // The filter returns true to let a connection go ahead. It captures the text by value because it
  // is called after this function has returned.
  return [refused](const sockaddr& peer) { return AddressText(peer) != refused; };
}

PeerFilter PublicOnly() {
  return [](const sockaddr& peer) { return !IsLocalAddress(peer); };
}

TEST_F(PageFetcherTest, ThePeerFilterJudgesTheConnectionAfterEveryRedirect) {
  HttpTestServer allowed(folder->path(), "127.0.0.2");
  const std::string to_refused = allowed.Url("/redirect-to?" + server->Url("/final"));
  auto fetch = [&](const std::string& address, PeerFilter filter) {
    return fetcher->Fetch({address, "", "", std::move(filter)},
                          std::make_shared<std::atomic<bool>>(false));
  };
  // Without a filter the redirect leads to the other server: the refusal below is the filter's.
  FetchedPage page = fetch(to_refused, nullptr);
  ASSERT_TRUE(page.completed) << page.error;
  EXPECT_EQ(page.address, server->Url("/final"));

  page = fetch(allowed.Url("/redirect"), RefuseOnly("127.0.0.1"));
  ASSERT_TRUE(page.completed) << page.error;
  EXPECT_EQ(page.address, allowed.Url("/final"));
  EXPECT_TRUE(page.refused_address.empty());

  page = fetch(to_refused, RefuseOnly("127.0.0.1"));
  EXPECT_FALSE(page.completed);
  EXPECT_TRUE(page.source.empty());
  EXPECT_EQ(page.refused_address, "127.0.0.1");
  EXPECT_NE(page.error.find("refused to connect to 127.0.0.1"), std::string::npos) << page.error;
}

TEST_F(PageFetcherTest, TheResolvedAddressIsJudgedWhateverTheNameLooksLike) {
  // Url("") ends with the port, so cutting off the scheme and host leaves just the number. The
  // prefix must match the suite server's default host.
  const std::string port = server->Url("").substr(std::string("http://127.0.0.1:").size());
  for (const std::string host :
       {"127.0.0.1", "localhost", "2130706433", "0x7f.1", "127.1", "[::ffff:127.0.0.1]"}) {
    const std::string address = "http://" + host + ":" + port + "/static.html";
    FetchedPage page = fetcher->Fetch({address, "", ""}, std::make_shared<std::atomic<bool>>());
    // The unfiltered fetch proves that this spelling reaches the server, so the failure below
    // comes from the filter.
    ASSERT_TRUE(page.completed) << address << " " << page.error;
    page = fetcher->Fetch({address, "", "", PublicOnly()}, std::make_shared<std::atomic<bool>>());
    EXPECT_FALSE(page.completed) << address;
    EXPECT_FALSE(page.refused_address.empty()) << address;
  }
}

TEST(PageCharsetTest, DeclarationBeatsDetection) {
  EXPECT_TRUE(PageIsUtf8("text/html; charset=UTF-8", "plain"));
  // The bytes are valid UTF-8 for 日, yet the header's charset wins. In the next check a meta tag
  // wins in the same way.
  EXPECT_FALSE(PageIsUtf8("text/html; charset=Shift_JIS", "\xE6\x97\xA5"));
  EXPECT_FALSE(PageIsUtf8("text/html", "<meta charset='euc-jp'>\xE6\x97\xA5"));
  EXPECT_TRUE(PageIsUtf8("", "\xE6\x97\xA5"));
  EXPECT_FALSE(PageIsUtf8("", "\x93\xFA"));  // Shift_JIS 日
  // Plain ASCII without a declaration does not count as UTF-8.
  EXPECT_FALSE(PageIsUtf8("", "ascii only"));
}

TEST(PageCharsetTest, EdgeConvertsOnlyUtf8Pages) {
  const std::string long_ascii(1000, 'x');
  // The byte order mark is dropped, and the character behind 1000 ASCII letters must still be
  // converted.
  EXPECT_EQ(PageSourceAtEdge("", "\xEF\xBB\xBF<p>\xE6\x97\xA5" + long_ascii + "\xE6\x9C\xAC"),
            "<p>" + Utf8ToSjis("日") + long_ascii + Utf8ToSjis("本"));
  // C2 A0 is a no-break space and becomes a plain one. The literal is split because "b" would
  // otherwise be read as another hex digit of \xA0.
  EXPECT_EQ(PageSourceAtEdge("text/html; charset=utf-8",
                             "a\xC2\xA0"
                             "b"),
            "a b");
  EXPECT_EQ(PageSourceAtEdge("text/html; charset=euc-jp", "\xC6\xFC"), "\xC6\xFC");
}

}  // namespace
}  // namespace tovi

namespace tovi {
namespace {

TEST(PageFetcherCaTest, AnUnreadableCaFileFailsTheFetchInsteadOfTrustingLess) {
  auto fetcher = MakeCurlPageFetcher();
  FetchedPage page = fetcher->Fetch({"https://127.0.0.1:9/", "", "/nonexistent/ca.pem"},
                                    std::make_shared<std::atomic<bool>>(false));
  EXPECT_FALSE(page.completed);
  // The exact text shows that the fetch failed on the CA file and not on the connection.
  EXPECT_EQ(page.error, "cannot read the CA file /nonexistent/ca.pem");
}

}  // namespace
}  // namespace tovi
