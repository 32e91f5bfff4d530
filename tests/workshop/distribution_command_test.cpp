// `tovi scripts update` and `tovi scripts upload` as a user runs them, against a real FTP
// server, with scripts that the real registration run reads.

#include <gtest/gtest.h>

#include "cli/cli_fixture.h"
#include "text/code_page.h"
#include "workshop/ftp_test_server.h"

namespace tovi {
namespace {

using testing::FtpTestServer;
using testing::ReadFile;
using testing::WriteFile;

// Runs the script commands end to end: each test puts files in the FTP server's folder or the
// user's folder, calls Tovi with command words, and checks the exit code, both outputs and the
// files on each side. SetUp stores the server's address, port and login through the config
// command, and later runs read them from there, so it has to succeed before any test body. The
// scripts are generated with a given title, and that title, not the file name, decides the name on
// the server. Exit code 1 stands for work that failed and 2 for a wrong command line.
std::string Script(const std::string& title) {
  return "begin\r\n  Title('" + title + "');\r\n  Memo('" + title +
         " memo');\r\n  Category('test');\r\nend.\r\n";
}

class DistributionCommandTest : public ::testing::Test, public testing::CliFixture {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and the test body is not run, so no test meets a null server.
    if (const std::string why = FtpTestServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    server = std::make_unique<FtpTestServer>(dir / "server");
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"DistributionServer", "127.0.0.1"},
        {"DistributionPort", std::to_string(server->port())},
        {"DistributionUser", testing::kFtpUser}};
    for (const auto& [key, value] : settings) {
      auto set = Tovi({"config", "set", key, value});
      ASSERT_EQ(set.exit_code, 0) << set.err;
    }
    // The password is not among the command words but is handed over separately as a line of
    // input, ended by a newline.
    auto password =
        Tovi({"config", "set", "DistributionPassword"}, std::string(testing::kFtpPassword) + "\n");
    ASSERT_EQ(password.exit_code, 0) << password.err;
  }

  std::unique_ptr<FtpTestServer> server;
};

TEST_F(DistributionCommandTest, UpdateDownloadsAndRegistersWhatIsNew) {
  WriteFile(dir / "server" / "Weather.KPX", Script("Weather"));
  WriteFile(dir / "server" / "Trains.KPX", Script("Trains"));
  auto update = Tovi({"scripts", "update"});
  ASSERT_EQ(update.exit_code, 0) << update.err;
  // Standard output has only the file names, sorted by name and not in the order they were written
  // above. The messages for the user go to the error output.
  EXPECT_EQ(update.out, "Trains.KPX\nWeather.KPX\n");
  EXPECT_NE(update.err.find("ダウンロードしたKPXを登録しました"), std::string::npos);
  EXPECT_EQ(ReadFile(home() / "Script" / "Weather.KPX"), Script("Weather"));
  auto list = Tovi({"scripts", "list"});
  // The tabs on both sides tie the match to a whole title column, so the title inside the memo
  // does not count.
  EXPECT_NE(list.out.find("\tTrains\t"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("\tWeather\t"), std::string::npos);
  EXPECT_NE(list.out.find("Weather memo"), std::string::npos);

  // The password never reaches the output.
  EXPECT_EQ(update.err.find(testing::kFtpPassword), std::string::npos);

  // The files just downloaded are registered and no older than the server's copies, so the second
  // run finds nothing.
  auto again = Tovi({"scripts", "update"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out, "");
  EXPECT_NE(again.err.find("新しいKPXは登録されていませんでした"), std::string::npos);

  // A newer server copy of a registered script: downloaded again, its row moves to the end and
  // starts as the automatic-registration setting says.
  WriteFile(dir / "server" / "Trains.KPX", Script("Trains") + "// v2\r\n");
  // Times are compared by whole minutes, so a rewrite within the same minute would not count as
  // newer. Five minutes ahead puts the copy clearly past the local one.
  std::filesystem::last_write_time(
      dir / "server" / "Trains.KPX",
      std::filesystem::file_time_type::clock::now() + std::chrono::minutes(5));
  // The setting is read when the row is created, so Trains comes back as "off" while Weather,
  // which was not downloaded again, stays "on".
  ASSERT_EQ(Tovi({"config", "set", "自動登録スクリプトは有効", "false"}).exit_code, 0);
  auto newer = Tovi({"scripts", "update"});
  ASSERT_EQ(newer.exit_code, 0) << newer.err;
  EXPECT_EQ(newer.out, "Trains.KPX\n");
  list = Tovi({"scripts", "list"});
  const auto weather = list.out.find("on\tWeather\t");
  const auto trains = list.out.find("off\tTrains\t");
  ASSERT_NE(weather, std::string::npos) << list.out;
  ASSERT_NE(trains, std::string::npos) << list.out;
  EXPECT_LT(weather, trains);
  // "off" is three characters long, so the tab before the title stands at trains + 3. As find
  // gives the first match, an older Trains row higher up would show as a smaller position.
  EXPECT_EQ(list.out.find("\tTrains\t"), trains + 3);  // one row only
}

TEST_F(DistributionCommandTest, UploadKeepsOwnership) {
  WriteFile(dir / "news.kpx", Script("News"));
  auto first = Tovi({"scripts", "upload", (dir / "news.kpx").string(), "--author", "山田"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  // The local file is news.kpx, but the server's copy is named after the script's title.
  EXPECT_EQ(ReadFile(dir / "server" / "News.KPX"), Script("News"));
  // The list keeps one "file=author" line for each script, and this line is what later uploads are
  // checked against.
  EXPECT_EQ(ReadFile(dir / "server" / "list.csv"), Utf8ToSjis("News.KPX=山田\r\n"));
  auto author = Tovi({"config", "get", "KPX作者名"});
  EXPECT_EQ(author.out, "山田\n");

  // The list names 山田 as the owner, so bob is refused before the question of replacing the file
  // matters.
  auto other = Tovi({"scripts", "upload", (dir / "news.kpx").string(), "--author", "bob"});
  EXPECT_EQ(other.exit_code, 1);
  EXPECT_NE(other.err.find("他の方が作られた同名のKPXが存在します"), std::string::npos);

  // As the dialog does, the author given last became the setting.
  EXPECT_EQ(Tovi({"config", "get", "KPX作者名"}).out, "bob\n");

  WriteFile(dir / "news.kpx", Script("News") + "// v2\r\n");
  // The author is the owner this time, but replacing an existing file needs a yes. Without it the
  // command fails and the old copy stays.
  auto unconfirmed = Tovi({"scripts", "upload", (dir / "news.kpx").string(), "--author", "山田"});
  EXPECT_EQ(unconfirmed.exit_code, 1);
  EXPECT_EQ(ReadFile(dir / "server" / "News.KPX"), Script("News"));
  // No author is given here. The unconfirmed run before it failed but had already put 山田 back in
  // the setting in place of bob, so ownership still matches.
  auto confirmed = Tovi({"scripts", "upload", (dir / "news.kpx").string(), "--yes"});  // 山田 kept
  ASSERT_EQ(confirmed.exit_code, 0) << confirmed.err;
  EXPECT_EQ(ReadFile(dir / "server" / "News.KPX"), Script("News") + "// v2\r\n");
  // Replacing a script leaves its single line in the list and adds no second one.
  EXPECT_EQ(ReadFile(dir / "server" / "list.csv"), Utf8ToSjis("News.KPX=山田\r\n"));
}

// The server keeps Shift_JIS whatever form the user's file has.
TEST_F(DistributionCommandTest, UploadSendsShiftJisFromUtf8AndShiftJisFiles) {
  const std::string utf8 = "begin Title('Kana'); Memo('かな'); Category('test'); end.\r\n";
  const std::pair<const char*, std::string> files[] = {{"utf8.kpx", utf8},
                                                       {"sjis.kpx", Utf8ToSjis(utf8)}};
  for (const auto& [file, bytes] : files) {
    WriteFile(dir / file, bytes);
    // Both files have the title Kana, so the second upload replaces the first and needs --yes.
    auto upload = Tovi({"scripts", "upload", (dir / file).string(), "--author", "a", "--yes"});
    ASSERT_EQ(upload.exit_code, 0) << file << upload.err;
    EXPECT_EQ(ReadFile(dir / "server" / "Kana.KPX"), Utf8ToSjis(utf8)) << file;
  }
}

TEST_F(DistributionCommandTest, AScriptWhoseTitleRunFailsIsNotSent) {
  // The closing parenthesis of Title is missing, so the script cannot be run to learn its title,
  // and without a title there is no name to store it under.
  WriteFile(dir / "broken.kpx", "begin\r\n  Title('Broken';\r\nend.\r\n");
  auto upload = Tovi({"scripts", "upload", (dir / "broken.kpx").string(), "--author", "alice"});
  EXPECT_EQ(upload.exit_code, 1);
  EXPECT_NE(upload.err.find("[alert]"), std::string::npos) << upload.err;
  EXPECT_NE(upload.err.find("error: the upload failed"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "server" / "Broken.KPX"));
  // The list is left alone too, so a failed upload claims no name for its author.
  EXPECT_FALSE(std::filesystem::exists(dir / "server" / "list.csv"));
}

TEST_F(DistributionCommandTest, AnUnreachableServerIsAWorkError) {
  // The settings still hold the port of the server that has just ended, so the connection finds
  // nobody listening.
  server.reset();
  auto update = Tovi({"scripts", "update"});
  EXPECT_EQ(update.exit_code, 1);
  EXPECT_NE(update.err.find("FTPサーバーに接続できません"), std::string::npos);
  EXPECT_NE(update.err.find("error: the distribution server could not be reached"),
            std::string::npos);
  // Leaving out the file is an error in the command line, found without any server, hence 2 and
  // not 1.
  EXPECT_EQ(Tovi({"scripts", "upload"}).exit_code, 2);
}

}  // namespace
}  // namespace tovi
