// Window creation, first show, the updater's instructions and shutdown.

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "fake_relay_parts.h"

namespace tovi {
namespace {

// Where a test needs particular settings or marker files, it writes them before Start() and then
// looks at the log, the monitor and the files. registrar is declared before tovi and so destroyed
// after it, which keeps the pointer given to AttachParts() valid for the program's whole life.
class ToviStartupTest : public ::testing::Test, public testing::AppFixture {
 protected:
  // Creation and first show of a program with the recording registrar attached.
  FirstShowResult Start() {
    // The new program is built before the assignment destroys the one held so far, so a test that
    // starts twice calls Shutdown() on the first one beforehand.
    tovi = MakeTovi();
    tovi->AttachParts({.registrar = &registrar});
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns a result.
    EXPECT_EQ(tovi->Create(), std::nullopt);
    return tovi->FirstShow();
  }

  testing::RecordingRegistrar registrar;
  std::unique_ptr<Tovi> tovi;
};

TEST_F(ToviStartupTest, AFreshFolderGetsTheDeliveredFilesAndAFirstRun) {
  ASSERT_EQ(Start(), FirstShowResult::kReady);
  EXPECT_TRUE(tovi->state().first_run);
  EXPECT_TRUE(std::filesystem::is_directory(folder.script_dir()));
  EXPECT_TRUE(std::filesystem::is_directory(folder.web_dir()));
  EXPECT_TRUE(std::filesystem::is_directory(folder.form_dir()));
  EXPECT_EQ(tovi->settings().GetText("最大文字数"), "351");  // factory values, not empty ones
  EXPECT_EQ(tovi->settings().GetLines("繰り返し文字列の削除リスト").size(), 21u);
  EXPECT_EQ(registrar.folder_registrations, 1);
  EXPECT_TRUE(Logged("KPX(フィルター用言語)をセットアップしました"));
  EXPECT_TRUE(testing::MonitorHas(tovi->monitor(), "★★　動作モニター開始しました　★★"));
  ASSERT_TRUE(tovi->Shutdown());

  // The second start is no first run, and missing entries still take the table's defaults.
  WriteSettings(SettingsFileUtf8() + "\n");
  ASSERT_EQ(Start(), FirstShowResult::kReady);
  EXPECT_FALSE(tovi->state().first_run);
  // The registrar outlives both programs and keeps its count, so 1 here means that the second
  // start registered nothing more.
  EXPECT_EQ(registrar.folder_registrations, 1);
}

TEST_F(ToviStartupTest, AnExistingSettingsFileKeepsTableDefaultsForMissingEntries) {
  WriteSettings("[Form1\\基本設定]\n4=pop.example.jp\n");
  ASSERT_EQ(Start(), FirstShowResult::kReady);
  EXPECT_EQ(tovi->settings().GetText("POPサーバー"), "pop.example.jp");
  // The file exists but lacks this entry, so the table's default applies, which is empty, and not
  // the factory value 351 that a fresh folder gets.
  EXPECT_EQ(tovi->settings().GetText("最大文字数"), "");
  EXPECT_EQ(tovi->settings().GetText("Tovi起動文字"), "#");
}

TEST_F(ToviStartupTest, ASecondInstanceShowsTheMessageAndLeavesTheFileUntouched) {
  ASSERT_EQ(Start(), FirstShowResult::kReady);
  const std::string before = testing::ReadFile(folder.settings_file());
  // The first program stays alive in tovi on the same folder, which is what makes this one the
  // second instance.
  auto second = MakeTovi();
  ASSERT_EQ(second->Create(), std::nullopt);
  EXPECT_EQ(second->FirstShow(), FirstShowResult::kSecondInstance);
  EXPECT_TRUE(Logged("すでにToviが起動されています"));
  // With a changed setting, a write by the second program's Shutdown() would make the file differ
  // from the copy taken before.
  second->settings().SetText("POPサーバー", "changed");
  EXPECT_TRUE(second->Shutdown());
  EXPECT_EQ(testing::ReadFile(folder.settings_file()), before);
}

TEST_F(ToviStartupTest, UnwritableProgramFolderGivesTheFolderMessage) {
  // A plain file at the root path makes it impossible to create any folder below it.
  testing::WriteFile(folder.root(), "a file, not a folder");
  // Start() is not used here because it expects Create() to succeed and would go on to the first
  // show.
  tovi = MakeTovi();
  EXPECT_EQ(tovi->Create(), Sjis("Scriptフォルダを作ることができません"));
}

TEST_F(ToviStartupTest, DevelopmentMarkerSwitchesTheDistributionServer) {
  testing::WriteFile(folder.development_key(), "");
  WriteSettings("[Form1\\拡張]\n207=10.1.2.3\n209=ftp.example.jp\n208=ftp.example\n");
  ASSERT_EQ(Start(), FirstShowResult::kReady);
  EXPECT_TRUE(tovi->development_mode());
  EXPECT_TRUE(testing::MonitorHas(tovi->monitor(), "ファイルdevelopment.keyを検出しました。"));
  // With the marker file present the address comes from entry 207, although 209 and 208 are filled
  // in as well. It lies in a private range, yet the local network message must stay away.
  EXPECT_EQ(tovi->DistributionServerAddress(), "10.1.2.3");
  EXPECT_FALSE(testing::MonitorHas(tovi->monitor(), "ローカルネットワークを示しています"));
}

TEST_F(ToviStartupTest, DistributionServerOnTheLocalNetworkIsFlagged) {
  WriteSettings("[Form1\\拡張]\n209=ftp://192.168.10.3/\n");
  ASSERT_EQ(Start(), FirstShowResult::kReady);
  EXPECT_TRUE(testing::MonitorHas(tovi->monitor(),
                                  "FTPホスト設定がローカルネットワークを示しています",
                                  NaviColour::kErr, true));
}

TEST_F(ToviStartupTest, UpdaterInstructionsAreCarriedOutAndTakenOutOfTheFile) {
  // Two instruction sections, each closed by END, stand among ordinary settings. The deletion list
  // already holds "--", so of the two strings in [ExtAdd] only "@@" is new.
  WriteSettings(
      "[Form1\\基本設定]\n4=pop.example.jp\n[UPDATE]\nNEWS.KPX\n../evil.KPX\nEND\n"
      "[ExtAdd]\n<NewContChar>\n--\n@@\nEND\n"
      "[Form1\\繰り返し文字の削除リスト]\n31_ItemCount=1\n31_Item0=--\n");
  ASSERT_EQ(Start(), FirstShowResult::kReady);
  ASSERT_EQ(registrar.batches.size(), 1u);
  // NEWS.KPX is resolved against the script folder. The name that climbs out with ../ is missing
  // from the batch and shows up in the error colour instead.
  EXPECT_EQ(registrar.batches[0],
            (std::vector<std::filesystem::path>{folder.script_dir() / "NEWS.KPX"}));
  EXPECT_TRUE(testing::MonitorHas(tovi->monitor(), "../evil.KPX", NaviColour::kErr, true));
  EXPECT_TRUE(Logged("新しいKPXを登録していいですか？"));
  // The repeated "--" is not added twice, and the new string goes behind the existing one.
  EXPECT_EQ(tovi->settings().GetLines("繰り返し文字列の削除リスト"),
            (std::vector<std::string>{"--", "@@"}));
  EXPECT_TRUE(Logged("「繰り返し文字列」の削除リストが更新されました"));

  // Read before Shutdown(), so the sections must already be gone after the first show, with the
  // ordinary entries kept.
  std::string file = SettingsFileUtf8();
  EXPECT_EQ(file.find("[UPDATE]"), std::string::npos);
  EXPECT_EQ(file.find("[ExtAdd]"), std::string::npos);
  EXPECT_NE(file.find("4=pop.example.jp"), std::string::npos);
  // Shutdown writes the settings into the same file without bringing the sections back.
  ASSERT_TRUE(tovi->Shutdown());
  file = SettingsFileUtf8();
  EXPECT_EQ(file.find("[UPDATE]"), std::string::npos);
  // The added string is stored as the second item, index 1, after 31_Item0=--.
  EXPECT_NE(file.find("31_Item1=@@"), std::string::npos);
}

TEST_F(ToviStartupTest, UpdaterFolderIsDeletedOnlyWhenConfirmedAndNotADevelopmentFolder) {
  const auto updater = dir / "updater";
  testing::WriteFile(updater / "setup.exe", "x");
  WriteSettings("[A]\n[UpdaterDir]\n" + (updater.string() + "/") + "\n");
  ASSERT_EQ(Start(), FirstShowResult::kReady);  // headless answer: keep the folder
  EXPECT_TRUE(std::filesystem::exists(updater / "setup.exe"));
  // The instruction is taken out even though the folder was kept, so the next start finds nothing
  // to ask about.
  EXPECT_EQ(SettingsFileUtf8().find("[UpdaterDir]"), std::string::npos);
  ASSERT_TRUE(tovi->Shutdown());

  ui.set_affirmative(true);
  WriteSettings("[A]\n[UpdaterDir]\n" + (updater.string() + "/") + "\n");
  ASSERT_EQ(Start(), FirstShowResult::kReady);
  EXPECT_FALSE(std::filesystem::exists(updater));
  ASSERT_TRUE(tovi->Shutdown());

  // The answer is still affirmative from the step before, so only the guard can keep this folder.
  // Writing the file also creates the folder again, which the previous start deleted.
  testing::WriteFile(updater / "Unit1.pas", "x");
  // The entry 122=1 asks for an auto-start, so the disabled timer checked below shows that the
  // guard ends the first show before arming it.
  WriteSettings("[A]\n[UpdaterDir]\n" + (updater.string() + "/") + "\n[Form1\\基本設定]\n122=1\n");
  EXPECT_EQ(Start(), FirstShowResult::kUpdaterGuard);
  EXPECT_TRUE(std::filesystem::exists(updater / "Unit1.pas"));
  EXPECT_TRUE(Logged("開発用フォルダを削除しようとしています"));
  EXPECT_NE(SettingsFileUtf8().find("[UpdaterDir]"), std::string::npos);  // not rewritten
  EXPECT_FALSE(tovi->receive_timer().enabled());                          // no auto-start
}

TEST_F(ToviStartupTest, AutoStartArmsTheReceiveTimerForHalfASecond) {
  WriteSettings("[Form1\\基本設定]\n122=1\n");
  ASSERT_EQ(Start(), FirstShowResult::kReady);
  EXPECT_TRUE(tovi->receive_timer().enabled());
  EXPECT_EQ(tovi->receive_timer().interval(), std::chrono::milliseconds(500));
}

TEST_F(ToviStartupTest, TheAutoStartTickTellsTheWindowOnceBeforeItStarts) {
  WriteSettings("[Form1\\基本設定]\n122=1\n");
  ASSERT_EQ(Start(), FirstShowResult::kReady);
  int told = 0;
  // Begins as true, so the check below passes only if the callback ran and saw the program not yet
  // running.
  bool started_before = true;
  tovi->on_auto_start = [&] {
    ++told;
    started_before = tovi->state().running;
  };
  loop.AdvanceBy(std::chrono::milliseconds(500));
  // A second interval would call the callback again if the auto-start tick repeated.
  loop.AdvanceBy(std::chrono::milliseconds(500));
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(started_before);
  EXPECT_TRUE(testing::MonitorHas(tovi->monitor(), "初期化中"));
}

}  // namespace
}  // namespace tovi
