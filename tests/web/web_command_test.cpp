// `tovi web` and `tovi favorites` as users run them, on a program folder of their own.

#include <gtest/gtest.h>

#include "cli/cli_fixture.h"
#include "http_test_server.h"

namespace tovi::testing {
namespace {

// Runs the command line program and checks its exit code and what it prints. Each call to Tovi is
// a run of its own, so page copies and favorites must last in the program folder from one call to
// the next. Code 1 stands for work that failed, and code 2 for arguments or an input file that
// cannot be used.
class WebCommandTest : public ::testing::Test, public CliFixture {};

TEST_F(WebCommandTest, ConvertPrintsTextLinksAndFields) {
  WriteFile(dir / "page.html",
            "<html><head><title>T</title></head><body><a href=\"/x.html\">\xE3\x83\xAA</a>\n"
            "<form action=\"s.cgi\"><input name=q><input type=hidden name=h value=1></form>"
            "</body></html>");
  const ProcessResult result = Tovi({"web", "convert", (dir / "page.html").string(), "--url",
                                     "https://ex.jp/d/i.html", "--links", "--fields"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "§1リ\n⊂A:入力⊃\n1\thttps://ex.jp/x.html\nA\tTEXT\tq\t\nB\tHIDDEN\th\t1\n");
}

TEST_F(WebCommandTest, ConvertNeedsFileAndUrl) {
  EXPECT_EQ(Tovi({"web", "convert", "page.html"}).exit_code, 2);
  const ProcessResult missing = Tovi({"web", "convert", (dir / "none").string(), "--url", "u"});
  EXPECT_EQ(missing.exit_code, 2);
}

TEST_F(WebCommandTest, RepeatedFetchesGiveOnlyChanges) {
  WriteFile(dir / "www" / "news.html", "<body>one\ntwo\n</body>");
  HttpTestServer server(dir / "www");
  const ProcessResult first = Tovi({"web", "fetch", server.Url("/news.html")});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.out, "one\r\ntwo\r\n");
  WriteFile(dir / "www" / "news.html", "<body>one\nnew\ntwo\n</body>");
  // The second run compares the page with the copy left by the first and prints just the added
  // line.
  EXPECT_EQ(Tovi({"web", "fetch", server.Url("/news.html")}).out, "new\r\n");

  const ProcessResult failed = Tovi({"web", "fetch", "http://127.0.0.1:1/"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.err.find("error: ウェブを読み込めません[http://127.0.0.1:1/]"),
            std::string::npos);
}

TEST_F(WebCommandTest, APageThatAnswersAnErrorStatusIsPrintedAndFails) {
  // No page is written in this test, so the server's folder has to be made here.
  std::filesystem::create_directories(dir / "www");
  HttpTestServer server(dir / "www");
  const ProcessResult missing = Tovi({"web", "fetch", server.Url("/missing.html")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("error: the server answered HTTP 404\n"), std::string::npos)
      << missing.err;
}

TEST_F(WebCommandTest, FavoritesAddListRemove) {
  ASSERT_EQ(Tovi({"favorites", "add", "www.a.jp", "--name", "エー"}).exit_code, 0);
  ASSERT_EQ(Tovi({"favorites", "add", "http://b.jp/"}).exit_code, 0);
  ASSERT_EQ(Tovi({"favorites", "add", "http://c.jp/", "--name", "C"}).exit_code, 0);
  EXPECT_EQ(Tovi({"favorites", "list"}).out,
            "1\tエー\tHttp://www.a.jp\t通常\t\t毎日\n"
            "2\t名称なし\thttp://b.jp/\t通常\t\t毎日\n"
            "3\tC\thttp://c.jp/\t通常\t\t毎日\n");
  ASSERT_EQ(Tovi({"favorites", "remove", "2"}).exit_code, 0);
  EXPECT_EQ(Tovi({"favorites", "list"}).out,
            "1\tエー\tHttp://www.a.jp\t通常\t\t毎日\n2\tC\thttp://c.jp/\t通常\t\t毎日\n");
  // Removing entry 2 moved C from 3 to 2, so number 3 no longer exists; "x" is not a number at all
  // and gives 2.
  EXPECT_EQ(Tovi({"favorites", "remove", "3"}).exit_code, 1);
  EXPECT_EQ(Tovi({"favorites", "remove", "x"}).exit_code, 2);
}

}  // namespace
}  // namespace tovi::testing
