// Registration, setup and the selection for a text, on the real interpreter and host library
// with script files in a temporary "Script" folder.

#include "commands/script_selection.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "commands/relay_scripts.h"
#include "commands_fixture.h"
#include "platform/process_launcher.h"
#include "text/sjis.h"

namespace tovi {
namespace {

namespace fs = std::filesystem;
using testing::S;

// Scripts, written as the files hold them (Shift_JIS, CR LF).
constexpr const char* kPlain = "begin\r\n  Title('p'); Memo('plain');\r\nend.\r\n";
// The option list starts with a comma, so its first item is empty and the registered row shows the
// prompt instead of B.
constexpr const char* kClock =
    "begin\r\n  Title('c'); Memo('朝'); Category('ニュース'); Register('NEWS');\r\n"
    "  DefaultInterval(diClock, 730, dwMon + dwFri); SetKPXOption(',B');\r\nend.\r\n";
constexpr const char* kBroken = "begin\r\n  Title('b');\r\n  Nonsense(;\r\nend.\r\n";

// A mail script that appends a line when the sender's address holds `shop`.
std::string Appender(const std::string& mark) {
  // Each script works on the text its forerunner left. With a shop sender, "mail" is held as
  // "mail\r\n", gains the mark A and comes back as "mail\r\nA\r\n"; with a sender that lacks shop,
  // exit leaves before the assignment.
  return "begin\r\n  if Pos('shop', MailAddress) = 0 then exit;\r\n  Document := Document + '" +
         mark + "';\r\nend.\r\n";
}

class ScriptSelectionTest : public ::testing::Test, public testing::CommandsFixture {
 protected:
  // The launcher is part of the frame here, so Exec can really start a program once a run permits
  // it.
  ScriptSelectionTest()
      : script_dir(dir / "home" / "Script"),
        scripts(RelayScriptsFrame{settings, monitor, state, running_time, current, loop, ui,
                                  script_dir, nullptr, &launcher}) {
    // The file helpers write into both folders, so both must exist before a test body starts.
    fs::create_directories(script_dir);
    fs::create_directories(dir / "outside");
  }

  fs::path Outside(const std::string& file, const std::string& utf8) {
    const fs::path path = dir / "outside" / file;
    testing::WriteFile(path, S(utf8));
    return path;
  }
  void InFolder(const std::string& file, const std::string& utf8) {
    testing::WriteFile(script_dir / file, S(utf8));
  }
  std::vector<ScriptEntry> Rows() { return scripts.registration().registry().Entries(); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& row : Rows()) names.push_back(row.name);
    return names;
  }
  // Adds a row without running a script or needing a file, so a test can choose the check mark and
  // condition freely and pair the row with a broken script.
  void Row(const std::string& name, bool enabled, const char* condition = "通常") {
    scripts.registration().registry().Append(
        {name, enabled, S(condition), "", "", "", S("毎日"), "", S("汎用")});
  }

  // The order of these members counts: scripts is built last, from script_dir, the launcher and
  // running_time.
  fs::path script_dir;
  PosixProcessLauncher launcher;
  RunningTime running_time;
  RelayScripts scripts;
};

TEST_F(ScriptSelectionTest, RegistrationCopiesTheFilesAndFillsTheirRows) {
  ASSERT_TRUE(scripts.registration().RegisterFiles(
      {Outside("plain.KPX", kPlain), Outside("clock.KPX", kClock)}, false, false));
  EXPECT_TRUE(fs::exists(script_dir / "plain.KPX"));
  EXPECT_TRUE(fs::exists(script_dir / "clock.KPX"));
  ASSERT_EQ(Rows().size(), 2u);
  EXPECT_EQ(Rows()[0],
            (ScriptEntry{"plain", true, S("通常"), "", "", "", S("毎日"), "plain", S("汎用")}));
  EXPECT_EQ(Rows()[1], (ScriptEntry{"clock", true, S("指定時間"), "07:30", "NEWS",
                                    S("選択してください"), S("月金"), S("朝"), S("ニュース")}));

  // Registering again replaces the row and moves it to the end.
  ASSERT_TRUE(scripts.registration().RegisterFiles({dir / "outside" / "plain.KPX"}, false, false));
  // The list was plain, clock; the old plain row goes and a new one is appended, which also moves
  // the script back in the run order.
  EXPECT_EQ(Names(), (std::vector<std::string>{"clock", "plain"}));
}

TEST_F(ScriptSelectionTest, ANewerRegisteredCopyIsKeptUnlessTheUserAgrees) {
  const fs::path older = Outside("plain.KPX", kPlain);
  InFolder("plain.KPX", "begin Title('new'); Memo('newer'); end.");
  ASSERT_TRUE(scripts.registration().RegisterFiles({script_dir / "plain.KPX"}, false, false));
  // Both files were written moments ago, so the time is set back by an hour; otherwise which one
  // is newer would depend on the file system's time stamps.
  fs::last_write_time(older, fs::last_write_time(script_dir / "plain.KPX") - std::chrono::hours(1));

  // Declining is no failure: the call still returns true, and the row and file of the newer copy
  // stay.
  ASSERT_TRUE(scripts.registration().RegisterFiles({older}, false, false));  // headless: Cancel
  EXPECT_EQ(Rows().at(0).description, "newer");
  EXPECT_EQ(testing::ReadFile(script_dir / "plain.KPX"), "begin Title('new'); Memo('newer'); end.");

  ui.set_affirmative(true);
  ASSERT_TRUE(scripts.registration().RegisterFiles({older}, false, false));
  EXPECT_EQ(Rows().at(0).description, "plain");

  // Quiet (the setup and the updater) replaces without asking.
  ui.set_affirmative(false);
  InFolder("plain.KPX", "begin Title('new'); Memo('newer'); end.");
  fs::last_write_time(older, fs::last_write_time(script_dir / "plain.KPX") - std::chrono::hours(1));
  ASSERT_TRUE(scripts.registration().RegisterFiles({older}, true, true));
  EXPECT_EQ(Rows().at(0).description, "plain");
}

TEST_F(ScriptSelectionTest, AFailingRegistrationRunStopsTheBatch) {
  Row("broken", true);
  // The order matters: with the broken file first, the absence of plain.KPX shows that the batch
  // ended at the failure.
  EXPECT_FALSE(scripts.registration().RegisterFiles(
      {Outside("broken.KPX", kBroken), Outside("plain.KPX", kPlain)}, false, false));
  EXPECT_TRUE(Rows().empty());  // its earlier row is gone, the next file never registered
  EXPECT_FALSE(fs::exists(script_dir / "plain.KPX"));
  EXPECT_TRUE(MonitorShows("broken.KPX", NaviColour::kErr));
}

TEST_F(ScriptSelectionTest, OnlyScriptFilesRegisterAndTheirCopyEndsInUpperCaseKpx) {
  // The copy gets one fixed spelling because a row holds the name without its extension: on a
  // case-sensitive file system, LoadRegistered("low") could not tell which spelling to open.
  ASSERT_TRUE(scripts.registration().RegisterFiles({Outside("low.kpx", kPlain)}, false, false));
  EXPECT_EQ(Names(), std::vector<std::string>{"low"});
  EXPECT_TRUE(fs::exists(script_dir / "low.KPX"));
  EXPECT_TRUE(scripts.selection().LoadRegistered("low").has_value());

  EXPECT_FALSE(scripts.registration().RegisterFiles({Outside("notes.txt", kPlain)}, false, false));
  EXPECT_TRUE(MonitorShows("notes.txt", NaviColour::kErr));
  EXPECT_EQ(Names(), std::vector<std::string>{"low"});
}

TEST_F(ScriptSelectionTest, SelfDescribingRunsNeverStartPrograms) {
  // With programs allowed by the setting, a marker that stays away can only be due to the kind of
  // run.
  settings.SetBool("AllowScriptPrograms", true);
  const fs::path marker = dir / "started";
  const std::string starter =
      "var n: Integer; begin Title('s'); Memo('m'); Category('c');"
      " n := Exec('/usr/bin/touch', '" +
      marker.string() + "', -1); end.";
  ASSERT_TRUE(
      scripts.registration().RegisterFiles({Outside("starter.KPX", starter)}, false, false));
  for (DescriptionRun run : {DescriptionRun::kProperties, DescriptionRun::kSave}) {
    EXPECT_TRUE(scripts.selection().Describe(SplitLines(starter), run).ok);
  }
  EXPECT_FALSE(fs::exists(marker));

  // The same script relaying a mail does start it: the launcher is there.
  std::vector<std::string> applied;
  scripts.selection().RunMailScripts("m", applied);
  EXPECT_TRUE(fs::exists(marker));
}

TEST_F(ScriptSelectionTest, SetupRegistersTheFolderWithTheAutomaticEnabledSetting) {
  Row("stale", true);
  InFolder("b.KPX", kPlain);
  InFolder("a.KPX", kClock);
  InFolder("notes.txt", "x");
  settings.SetBool("自動登録スクリプトは有効", false);
  // The folder decides what is listed: stale has no file and disappears, notes.txt is passed over,
  // and a comes before b although b was written first. The setting decides the check marks of both
  // rows.
  EXPECT_TRUE(scripts.registration().SetupScripts(true));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(Rows()[0].enabled);
  EXPECT_FALSE(Rows()[1].enabled);
}

TEST_F(ScriptSelectionTest, MailScriptsRunInListOrderAndOnlyChangesCount) {
  InFolder("A.KPX", Appender("A"));
  InFolder("B.KPX", Appender("B"));
  InFolder("C.KPX", Appender("C"));
  InFolder("D.KPX", Appender("D"));
  InFolder("Same.KPX", "begin Document := Document; end.");
  InFolder("E.KPX", Appender("E"));
  Row("A", true);
  Row("B", false);
  Row("C", true, "一定間隔");
  Row("Same", true);
  Row("D", true);
  // A row with an empty name ends the walk: E below is enabled, unscheduled and would match the
  // sender, yet neither the text nor applied shows it.
  Row("", true);
  Row("E", true);
  current.mail.sender_address = "shop@example.jp";
  std::vector<std::string> applied;
  // A adds its line, B is unchecked, C is left out for its interval condition, Same leaves the
  // text equal and is not counted, and D adds its line to A's result.
  EXPECT_EQ(scripts.selection().RunMailScripts("mail", applied), "mail\r\nA\r\nD\r\n");
  EXPECT_EQ(applied, (std::vector<std::string>{"A", "D"}));

  // A script that leaves by exit changes nothing and is not counted.
  current.mail.sender_address = "friend@example.jp";
  applied.clear();
  // The result differs from the input by the closing CR LF alone, and that does not count as a
  // change.
  EXPECT_EQ(scripts.selection().RunMailScripts("mail", applied), "mail\r\n");
  EXPECT_TRUE(applied.empty());
}

TEST_F(ScriptSelectionTest, SortingTheListChangesTheRunOrder) {
  InFolder("A.KPX", Appender("A"));
  InFolder("B.KPX", Appender("B"));
  Row("A", true);
  Row("B", true);
  current.mail.sender_address = "shop@example.jp";
  scripts.registration().registry().SortByColumn(ScriptColumn::kName);
  // The first call sorts ascending and this one reverses it; scripts run in row order, so B's line
  // comes first.
  scripts.registration().registry().SortByColumn(ScriptColumn::kName);  // descending
  std::vector<std::string> applied;
  EXPECT_EQ(scripts.selection().RunMailScripts("m", applied), "m\r\nB\r\nA\r\n");
}

TEST_F(ScriptSelectionTest, AFailingMailScriptLeavesTheTextAsItStoodAndEndsTheSelection) {
  InFolder("A.KPX", Appender("A"));
  InFolder("Bad.KPX", "begin Document := 'lost'; Nonsense(; end.");
  InFolder("D.KPX", Appender("D"));
  Row("A", true);
  Row("Bad", true);
  Row("D", true);
  current.mail.sender_address = "shop@example.jp";
  std::vector<std::string> applied;
  // Bad assigns 'lost' before its error, yet the text is what A left. D is enabled and matches the
  // sender, but nothing after the failure runs.
  EXPECT_EQ(scripts.selection().RunMailScripts("mail", applied), "mail\r\nA\r\n");
  EXPECT_EQ(applied, std::vector<std::string>{"A"});
  EXPECT_TRUE(MonitorShows("Bad", NaviColour::kErr));
}

TEST_F(ScriptSelectionTest, AppliedNamesAreShortenedWhenSet) {
  const std::string name = "ABCDEFGHIJKLMNOPQRST";
  InFolder(name + ".KPX", Appender("x"));
  Row(name, true);
  current.mail.sender_address = "shop@example.jp";
  settings.SetBool("スクリプト名の表示文字数を制限する", true);
  // Only the name put into applied is cut, here to five characters; the file is still found under
  // the full name of twenty.
  settings.SetText("カクリプト名記入時の文字数制限", "5");
  std::vector<std::string> applied;
  scripts.selection().RunMailScripts("m", applied);
  EXPECT_EQ(applied, std::vector<std::string>{"ABCDE"});
  settings.SetText("カクリプト名記入時の文字数制限", "x");  // not a number: 16
  applied.clear();
  scripts.selection().RunMailScripts("m", applied);
  EXPECT_EQ(applied, std::vector<std::string>{"ABCDEFGHIJKLMNOP"});
}

TEST_F(ScriptSelectionTest, TheStartCheckFindsAnUnconditionalAddressChange) {
  InFolder("Guarded.KPX",
           "begin if Pos('shop', MailAddress) = 0 then exit; ChangeMailAddress('a@x'); end.");
  Row("Guarded", true);
  current.mail.sender_address = "shop@example.jp";
  StartScriptCheck::Outcome outcome = scripts.selection().RunAtStart();
  EXPECT_EQ(outcome.unconditional_address, "");
  EXPECT_EQ(current.mail.sender_address, "");

  InFolder("Always.KPX", "begin ChangeMailAddress('all@x'); end.");
  Row("Always", true);
  outcome = scripts.selection().RunAtStart();
  // No condition stands before the change in Always, so it is reached even with an empty sender.
  // script_names holds Guarded too, so it is not a list of the offending scripts alone.
  EXPECT_EQ(outcome.unconditional_address, "all@x");
  EXPECT_EQ(outcome.script_names, (std::vector<std::string>{"Guarded", "Always"}));
}

}  // namespace
}  // namespace tovi
