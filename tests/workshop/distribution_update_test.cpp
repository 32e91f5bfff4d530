// The script update against a real FTP server on 127.0.0.1.

#include <gtest/gtest.h>

#include "workshop/distribution.h"
#include "workshop/distribution_fixture.h"

namespace tovi {
namespace {

using namespace std::chrono_literals;
using testing::FtpTestServer;
using testing::ReadFile;
using testing::WriteFile;
using testing::WriteFileAt;
using Clock = std::chrono::system_clock;

// The registry as the update sees it: names in list order, and the batches it was handed.
class ListedScripts : public RegisteredScriptNames, public AutomaticRegistration {
 public:
  std::vector<std::string> RegisteredNames() const override { return names; }
  // Keeps the files of each call as one batch and reports success, so the tests can see how often
  // registration was asked for and with which files.
  bool RegisterAutomatically(const std::vector<std::filesystem::path>& files) override {
    batches.push_back(files);
    return true;
  }

  std::vector<std::string> names;
  std::vector<std::vector<std::filesystem::path>> batches;
};

// Prepares both sides of an update: Register puts a name in the registry and a local file in the
// script folder, and Serve puts a file in the server's folder. The contents begin with "local" or
// "server", so reading a file afterwards tells which copy is there. The times are explicit because
// they alone decide what is downloaded.
class UpdateTest : public testing::DistributionFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testing::FtpTestServer::Unavailable(); !why.empty())
      GTEST_SKIP() << why;
  }
  // A registered script: its local file, with its time.
  void Register(const std::string& name, Clock::time_point local_time) {
    // The registry holds the name without its extension, while the file on disk and in the listing
    // has .KPX.
    registry.names.push_back(name);
    WriteFileAt(folder.script_dir() / (name + ".KPX"), "local " + name, local_time);
  }
  void Serve(const std::string& file_name, Clock::time_point server_time) {
    WriteFileAt(server_dir() / file_name, "server " + file_name, server_time);
  }
  std::string Local(const std::string& file_name) const {
    return ReadFile(folder.script_dir() / file_name);
  }

  ListedScripts registry;
  // A whole minute ten days ago: the server shows a time of day for it.
  const Clock::time_point recent = std::chrono::floor<std::chrono::minutes>(Clock::now() - 240h);
  // Midnight of a day long ago: the server shows only its date.
  const Clock::time_point long_ago = std::chrono::floor<std::chrono::days>(Clock::now() - 7200h);
};

// Runs the same set of files through each listing layout, because the outcome must not depend on
// how the server writes its lines.
class UpdateLayoutTest : public UpdateTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UpdateLayoutTest, DownloadsNewAndNewerScriptsOnlyAndRegistersThem) {
  Serve("NEW.KPX", recent);
  // An unregistered copy in the Script folder, even a newer one, does not count.
  WriteFileAt(folder.script_dir() / "NEW.KPX", "stray", recent + 1h);
  // The registered name is Newer and the server's is NEWER.KPX. They are matched as one script,
  // and the download is saved under the server's spelling.
  Register("Newer", recent);
  Serve("NEWER.KPX", recent + 5min);  // names match without regard to case
  // recent is a whole minute, so 10 and 50 seconds after it fall in the same minute. The server
  // copy is 40 seconds later and still does not count as newer.
  Register("SAME", recent + 10s);
  Serve("SAME.KPX", recent + 50s);
  // The server copy is a day older than the local file, so downloading it would put an old version
  // over a newer one.
  Register("OLDER", recent);
  Serve("OLDER.KPX", recent - 24h);
  Register("DATED", long_ago + 1h);
  Serve("DATED.KPX", long_ago + 25h);  // the next day, shown as a date
  Register("SAMEDAY", long_ago + 1h);
  Serve("SAMEDAY.KPX", long_ago + 22h);  // later, but shown as the same date
  // A file without the .KPX extension is not a script and must stay on the server.
  Serve("notes.txt", recent);
  FtpTestServer server(server_dir(), {"--layout", GetParam()});
  UseServer(server);

  // One object plays both parts here: the first argument gives the registered names, the second
  // takes the downloaded files for registration.
  UpdateResult result = distribution.Update(registry, &registry);

  EXPECT_EQ(result.status, UpdateStatus::kDone);
  // The downloads come in order of name, not in the order the files were served above.
  const std::vector<std::filesystem::path> expected = {folder.script_dir() / "DATED.KPX",
                                                       folder.script_dir() / "NEW.KPX",
                                                       folder.script_dir() / "NEWER.KPX"};
  EXPECT_EQ(result.downloaded, expected);
  // All three files are handed over in a single call. The ASSERT protects the index on the next
  // line.
  ASSERT_EQ(registry.batches.size(), 1u);
  EXPECT_EQ(registry.batches[0], expected);
  EXPECT_TRUE(result.registered);
  // The stray local file was an hour newer than the server's, but its name is not registered, so
  // its time is ignored and it is overwritten.
  EXPECT_EQ(Local("NEW.KPX"), "server NEW.KPX");
  EXPECT_EQ(Local("NEWER.KPX"), "server NEWER.KPX");
  // The three scripts that were not newer still have their local contents, so they were not
  // fetched and then left out of the result.
  EXPECT_EQ(Local("SAME.KPX"), "local SAME");
  EXPECT_EQ(Local("OLDER.KPX"), "local OLDER");
  EXPECT_EQ(Local("SAMEDAY.KPX"), "local SAMEDAY");
  EXPECT_FALSE(std::filesystem::exists(folder.script_dir() / "notes.txt"));
  EXPECT_TRUE(MonitorHas("FTPサーバーへ接続しました"));
  EXPECT_TRUE(MonitorHas("NEW.KPXをダウンロードしました"));
  EXPECT_TRUE(MonitorHas("FTPサーバーから切断しました"));
  EXPECT_TRUE(MonitorHas("ダウンロードしたKPXを登録しました"));
  EXPECT_TRUE(HasRow("FTP", "Connect"));
  EXPECT_TRUE(HasRow("FTP", "Diconnect"));
  EXPECT_TRUE(HasRow("KPX", "登録完了"));
  EXPECT_TRUE(Logged("[progress] KPXをダウンロードしています"));
}

// The names are passed on as the server's --layout option.
INSTANTIATE_TEST_SUITE_P(Layouts, UpdateLayoutTest,
                         ::testing::Values("pyftpdlib", "fixed", "vsftpd"));

TEST_F(UpdateTest, WindowsServersListingsAreReadToo) {
  Register("NEWER", recent);
  Serve("NEWER.KPX", recent + 5min);
  // Local and server times are exactly a day apart, 01:00 on two days in a row, with the server's
  // the earlier, so the script must be left alone.
  Register("OLDER", long_ago + 25h);
  Serve("OLDER.KPX", long_ago + 1h);  // a full time even for old files
  FtpTestServer server(server_dir(), {"--layout", "dos"});
  UseServer(server);
  // This layout shows a date and a time for both files, whatever their age, so neither is compared
  // by date alone.
  UpdateResult result = distribution.Update(registry, &registry);
  EXPECT_EQ(result.downloaded,
            (std::vector<std::filesystem::path>{folder.script_dir() / "NEWER.KPX"}));
}

TEST_F(UpdateTest, NothingNewRegistersNothing) {
  Register("A", recent);
  // Equal times are not newer, so a script that is up to date is not fetched again.
  Serve("A.KPX", recent);
  FtpTestServer server(server_dir());
  UseServer(server);
  UpdateResult result = distribution.Update(registry, &registry);
  EXPECT_EQ(result.status, UpdateStatus::kDone);
  EXPECT_TRUE(result.downloaded.empty());
  // Registration is not called at all, which is different from being called with an empty list.
  EXPECT_TRUE(registry.batches.empty());
  EXPECT_TRUE(MonitorHas("新しいKPXは登録されていませんでした"));
  EXPECT_FALSE(MonitorHas("ダウンロードしたKPXを登録しました"));
}

TEST_F(UpdateTest, NamesThatLeaveTheScriptFolderAreNeverWritten) {
  Serve("GOOD.KPX", recent);
  // The extra lines add names with a path in them to the listing: one leads out of the script
  // folder, the other into a folder below it.
  FtpTestServer server(
      server_dir(),
      {"--extra-line", "-rw-r--r--   1 root     root            4 Dec 01 04:00 ../EVIL.KPX",
       "--extra-line", "-rw-r--r--   1 root     root            4 Dec 01 04:00 sub/EVIL.KPX"});
  UseServer(server);
  WriteFile(server_dir() / "sub" / "EVIL.KPX", "evil");  // what a retrieval would fetch
  UpdateResult result = distribution.Update(registry, &registry);
  // Only the two bad names are passed over; the good file in the same listing is still downloaded.
  EXPECT_EQ(result.downloaded,
            (std::vector<std::filesystem::path>{folder.script_dir() / "GOOD.KPX"}));
  // From the script folder, "../EVIL.KPX" would land in the program folder's root, so that is
  // where to look for it.
  EXPECT_FALSE(std::filesystem::exists(folder.root() / "EVIL.KPX"));
  EXPECT_FALSE(std::filesystem::exists(folder.script_dir() / "sub"));
  // Each refused name is shown in red, so the user learns why a listed script did not arrive.
  EXPECT_TRUE(MonitorHas("../EVIL.KPX」", true));
  EXPECT_TRUE(MonitorHas("sub/EVIL.KPX」", true));
}

TEST_F(UpdateTest, AMissingRegisteredFileStopsBeforeAnyDownload) {
  Serve("NEW.KPX", recent);
  Register("HERE", recent);
  // Only the name is added, with no file behind it, so there is no local time to compare with.
  registry.names.push_back("GONE");
  FtpTestServer server(server_dir());
  UseServer(server);
  UpdateResult result = distribution.Update(registry, &registry);
  EXPECT_EQ(result.status, UpdateStatus::kMissingRegisteredFile);
  // NEW.KPX would have been downloaded by itself. Its absence shows that the registered files are
  // checked before the first download, so a stopped update changes nothing on disk.
  EXPECT_FALSE(std::filesystem::exists(folder.script_dir() / "NEW.KPX"));
  EXPECT_TRUE(
      MonitorHas("スクリプトGONE.KPXはToviに登録されていますが、存在しないファイルです", true));
  EXPECT_TRUE(MonitorHas("アップデートの処理を中断します", true));
  EXPECT_TRUE(registry.batches.empty());
}

TEST_F(UpdateTest, AnEmptyListingComparesNothing) {
  registry.names.push_back("GONE");  // not checked: there is nothing to compare it with
  // A "total" line is passed over by the parser, so the listing has a line but no entries, and
  // GONE does not end the update as it does in the test above.
  FtpTestServer server(server_dir(), {"--extra-line", "total 0"});
  UseServer(server);
  EXPECT_EQ(distribution.Update(registry, &registry).status, UpdateStatus::kDone);
  EXPECT_TRUE(MonitorHas("新しいKPXは登録されていませんでした"));
}

TEST_F(UpdateTest, AMonthThatIsNoneEndsTheUpdateWithAnAlert) {
  Serve("NEW.KPX", recent);
  // The line has a valid shape but "Foo" for its month. One such line spoils the whole listing, so
  // NEW.KPX, which is listed properly, is not fetched either.
  FtpTestServer server(
      server_dir(),
      {"--extra-line", "-rw-r--r--   1 root     root            4 Foo 01 04:00 X.KPX"});
  UseServer(server);
  UpdateResult result = distribution.Update(registry, &registry);
  EXPECT_EQ(result.status, UpdateStatus::kBadListing);
  EXPECT_FALSE(std::filesystem::exists(folder.script_dir() / "NEW.KPX"));
  // The message quotes the text that could not be read, in red, and the log gets an alert as well.
  EXPECT_TRUE(MonitorHas("文字列を月へ変換できません →[Foo]", true));
  EXPECT_TRUE(Logged("[alert]"));
}

TEST_F(UpdateTest, AFailedLoginIsReportedAndEndsTheUpdate) {
  Serve("NEW.KPX", recent);
  FtpTestServer server(server_dir());
  UseServer(server);
  // This must come after UseServer, which stores the right password.
  settings.SetText("DistributionPassword", "wrong");
  UpdateResult result = distribution.Update(registry, &registry);
  EXPECT_EQ(result.status, UpdateStatus::kNotConnected);
  EXPECT_TRUE(MonitorHas("FTPサーバーに接続できません", true));
  EXPECT_TRUE(HasRow("FTP", "Can not connect"));
  EXPECT_FALSE(std::filesystem::exists(folder.script_dir() / "NEW.KPX"));
}

TEST_F(UpdateTest, AnUnknownSecuritySettingIsRefusedBeforeConnecting) {
  FtpTestServer server(server_dir());
  UseServer(server);
  // The server is running and the login is right, so this value alone is the reason for the
  // refusal. The status is the same as for a failed connection, and only the message, which quotes
  // the value, tells them apart.
  settings.SetText("DistributionSecurity", "ssl");
  EXPECT_EQ(distribution.Update(registry, &registry).status, UpdateStatus::kNotConnected);
  EXPECT_TRUE(MonitorHas("DistributionSecurityの値「ssl」", true));
}

TEST_F(UpdateTest, WithoutARegistryTheDownloadsAreLeftUnregistered) {
  Serve("NEW.KPX", recent);
  FtpTestServer server(server_dir());
  UseServer(server);
  // The names still come from the registry, so the comparison works as usual. Only the step after
  // the downloads is left out, and so registered stays false and no line reports a registration.
  UpdateResult result = distribution.Update(registry, nullptr);
  EXPECT_EQ(result.downloaded.size(), 1u);
  EXPECT_FALSE(result.registered);
  EXPECT_FALSE(MonitorHas("ダウンロードしたKPXを登録しました"));
}

}  // namespace
}  // namespace tovi
