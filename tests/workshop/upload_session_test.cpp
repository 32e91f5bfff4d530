// The upload and the ownership list "list.csv" against a real FTP server on 127.0.0.1.

#include "workshop/upload_session.h"

#include <gtest/gtest.h>

#include "workshop/distribution_fixture.h"

namespace tovi {
namespace {

using testing::FtpTestServer;
using testing::ReadFile;
using testing::WriteFile;

// The interpreter's title run, as the upload sees it.
class FixedTitle : public ScriptTitleReader {
 public:
  // Keeps each text it is given, so a test can check what the upload passed on, and answers with
  // whatever title the test has set.
  std::optional<std::string> DeclaredTitle(const std::string& script_text) override {
    texts.push_back(script_text);
    return title;
  }
  // Empty stands for a title run that failed.
  std::optional<std::string> title = "NEWS";
  std::vector<std::string> texts;
};

// A test calls StartServer first and then Open, since Open already reads the list from the server.
// Most then call Upload and compare the files in the server's folder.
class UploadTest : public testing::DistributionFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testing::FtpTestServer::Unavailable(); !why.empty())
      GTEST_SKIP() << why;
  }
  // nullopt leaves the server without a list.csv, which differs from an empty one.
  void StartServer(std::optional<std::string> list_csv) {
    if (list_csv) WriteFile(server_dir() / "list.csv", *list_csv);
    server = std::make_unique<FtpTestServer>(server_dir());
    UseServer(*server);
  }
  // A session opened as the dialog's first show does, with the author field filled in.
  UploadSession& Open(const std::string& author) {
    // The fixture owns the session, so the returned reference holds until the next Open or the end
    // of the test.
    session = std::make_unique<UploadSession>(distribution, titles);
    session->set_author(author);
    session->Open();
    return *session;
  }
  std::string ServerFile(const std::string& name) const { return ReadFile(server_dir() / name); }

  const std::string script = "begin\r\n  Title('NEWS');\r\nend.\r\n";
  FixedTitle titles;
  std::unique_ptr<FtpTestServer> server;
  // Declared after titles and server, so it is destroyed before them; the session is built on
  // titles.
  std::unique_ptr<UploadSession> session;
};

TEST_F(UploadTest, ANewTitleIsStoredAndAddsExactlyOneLineToTheList) {
  StartServer("OTHER.KPX=bob\r\n");
  UploadSession& upload = Open("alice");
  EXPECT_EQ(upload.ownership_text(), "OTHER.KPX=bob\r\n");
  // The list is not left behind in the program folder, neither after opening nor after the upload
  // below.
  EXPECT_FALSE(std::filesystem::exists(folder.root() / "list.csv"));

  EXPECT_EQ(upload.Upload(script), UploadOutcome::kUploaded);
  // The title reader runs once and gets the script unchanged, CR LF included.
  EXPECT_EQ(titles.texts, std::vector<std::string>{script});
  EXPECT_EQ(ServerFile("NEWS.KPX"), script);
  // The existing line stays first and the new one is added after it, as file name, "=" and author.
  EXPECT_EQ(ServerFile("list.csv"), "OTHER.KPX=bob\r\nNEWS.KPX=alice\r\n");
  EXPECT_EQ(ReadFile(folder.root() / "NEWS.KPX"), script);  // the copy stays
  EXPECT_FALSE(std::filesystem::exists(folder.root() / "list.csv"));
  EXPECT_TRUE(Logged("[message] アップロードが完了しました"));
}

TEST_F(UploadTest, AServerWithoutAListGetsOneWithTheNewLine) {
  StartServer(std::nullopt);
  EXPECT_EQ(Open("alice").Upload(script), UploadOutcome::kUploaded);
  EXPECT_EQ(ServerFile("list.csv"), "NEWS.KPX=alice\r\n");
}

TEST_F(UploadTest, AnotherAuthorsTitleIsRefused) {
  // The list's "news.kpx" has to match the "NEWS.KPX" made from the title, or alice would count as
  // its first author.
  StartServer("news.kpx=bob\r\n");  // file names compare without regard to case
  WriteFile(server_dir() / "NEWS.KPX", "bob's script");
  EXPECT_EQ(Open("alice").Upload(script), UploadOutcome::kRefused);
  // A refusal changes neither the script nor the list on the server.
  EXPECT_EQ(ServerFile("NEWS.KPX"), "bob's script");
  EXPECT_EQ(ServerFile("list.csv"), "news.kpx=bob\r\n");
  EXPECT_TRUE(Logged("[message] 他の方が作られた同名のKPXが存在します"));
}

TEST_F(UploadTest, TheSameAuthorIsAskedBeforeOverwriting) {
  StartServer("NEWS.KPX=alice\r\n");
  WriteFile(server_dir() / "NEWS.KPX", "first version");
  UploadSession& upload = Open("alice");

  // Without a window the question is answered Cancel: nothing is overwritten.
  EXPECT_EQ(upload.Upload(script), UploadOutcome::kCancelled);
  EXPECT_TRUE(Logged("[question] 上書きしますか？"));
  EXPECT_EQ(ServerFile("NEWS.KPX"), "first version");

  // The same session is asked again, now with a yes, so a cancelled upload must leave it usable.
  ui.set_affirmative(true);
  EXPECT_EQ(upload.Upload(script), UploadOutcome::kReplaced);
  EXPECT_EQ(ServerFile("NEWS.KPX"), script);
  // A replaced script already has its line, so no second one is added.
  EXPECT_EQ(ServerFile("list.csv"), "NEWS.KPX=alice\r\n");
  EXPECT_TRUE(Logged("[message] サーバー上のKPXを更新しました"));
}

TEST_F(UploadTest, TheAuthorCheckIsASubstringTest) {
  StartServer("A.KPX=alice2\r\nB.KPX=carol\r\n");
  UploadSession& upload = Open("alice");
  // True means that the name is taken, so this is the result that brings the two messages below.
  EXPECT_TRUE(upload.CheckAuthor());  // "alice" begins "alice2"
  EXPECT_TRUE(Logged("[message] 作者名【alice】はすでに使用されています"));
  EXPECT_TRUE(Logged("[message] 別の作者名を使用してください"));
  upload.set_author("bob");
  // "bob" occurs in neither "alice2" nor "carol".
  EXPECT_FALSE(upload.CheckAuthor());
  EXPECT_TRUE(Logged("[message] 作者名【bob】は誰も使用していません"));
}

TEST_F(UploadTest, AListThatCouldNotBeReadAtTheFirstShowIsReadBeforeUploading) {
  StartServer("NEWS.KPX=bob\r\nOTHER.KPX=carol\r\n");
  // The server keeps running, but the login is refused, so Open cannot fetch the list.
  settings.SetText("DistributionPassword", "wrong");
  UploadSession& upload = Open("alice");
  EXPECT_TRUE(MonitorHas("FTPサーバーに接続できません", true));
  EXPECT_EQ(upload.ownership_text(), "");

  // Still unreachable: nothing is sent.
  EXPECT_EQ(upload.Upload(script), UploadOutcome::kFailed);
  EXPECT_FALSE(std::filesystem::exists(server_dir() / "NEWS.KPX"));

  // Reachable again: the list is read, so bob's title stays bob's and his list is kept.
  UseServer(*server);
  EXPECT_EQ(upload.Upload(script), UploadOutcome::kRefused);
  // Uploading from the empty list of the failed first read would have lost both lines; the refusal
  // shows that the list was fetched again.
  EXPECT_EQ(ServerFile("list.csv"), "NEWS.KPX=bob\r\nOTHER.KPX=carol\r\n");
}

TEST_F(UploadTest, TitlesAndListedNamesThatLeaveTheFolderAreRefused) {
  // The name in the list is as much input as the title is, and it is reported as soon as the list
  // has been read.
  StartServer("../EVIL.KPX=mallory\r\n");
  UploadSession& upload = Open("alice");
  EXPECT_TRUE(MonitorHas("../EVIL.KPX」", true));

  // The file name is the title plus ".KPX", so this title would lead to the folder above.
  titles.title = "../NEWS";
  EXPECT_EQ(upload.Upload(script), UploadOutcome::kRefused);
  EXPECT_TRUE(MonitorHas("../NEWS.KPX」", true));
  // The refusal has to come before anything is written: no file may turn up above the program
  // folder or in the test's own folder.
  EXPECT_FALSE(std::filesystem::exists(folder.root().parent_path() / "NEWS.KPX"));
  EXPECT_FALSE(std::filesystem::exists(dir / "NEWS.KPX"));

  titles.title.reset();  // the title run failed
  // Without a title there is no file name to judge, so this is a failure and not a refusal.
  EXPECT_EQ(upload.Upload(script), UploadOutcome::kFailed);
  EXPECT_EQ(ServerFile("list.csv"), "../EVIL.KPX=mallory\r\n");
}

TEST_F(UploadTest, ClosingKeepsTheAuthorFieldAsTheSetting) {
  settings.SetText("KPX作者名", "old");
  // No server is started and Open is not called: the author comes from the settings at
  // construction, and Close stores it without a connection.
  UploadSession upload(distribution, titles);
  EXPECT_EQ(upload.author(), "old");
  upload.set_author(Sjis("作者"));
  upload.Close();
  EXPECT_EQ(settings.GetText("KPX作者名"), Sjis("作者"));
}

}  // namespace
}  // namespace tovi
