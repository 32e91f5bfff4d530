// `tovi scripts set` and `tovi favorites set`: what they write is what the relay's own lists read
// back from the program folder, and what the dialogs refuse leaves the files as they were.

#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "commands/script_registry.h"
#include "support/settings_fixture.h"
#include "text/code_page.h"
#include "web/favorites.h"

namespace tovi::testing {
namespace {

namespace fs = std::filesystem;

// Changes go in through the `tovi` program and are checked through the relay's own classes, which
// load the files afresh. The two sides share nothing but the program folder, so a format that only
// the writer understands would show.
class ScheduleCommandsTest : public ::testing::Test, public SettingsFixture {
 protected:
  void SetUp() override {
    // The one script with a schedule, a NEWS entry and the options A, B and C; `plain` has none of
    // these, which decides what `scripts set` accepts for each of them.
    Register("clock.KPX",
             "begin\r\n Title('c'); Memo('朝の予定'); Register('NEWS');\r\n"
             " DefaultInterval(diClock, 730, dwMon + dwFri); SetKPXOption('A,B,C');\r\nend.\r\n");
    Register("plain.KPX", "begin Title('p'); Memo('m'); end.\r\n");
    // Becomes favorite 1, on which the tests below count.
    ASSERT_EQ(Tovi({"favorites", "add", "http://a.example/", "--name", "天気"}).exit_code, 0);
  }

  ProcessResult Tovi(std::vector<std::string> args) {
    return RunTovi(home(), dir / "data", std::move(args));
  }
  // The source is converted because scripts are stored as Shift_JIS, while this file is UTF-8.
  void Register(const std::string& file, const std::string& source_utf8) {
    const fs::path path = dir / "outside" / file;
    WriteFile(path, Utf8ToSjis(source_utf8));
    const ProcessResult result = Tovi({"scripts", "register", path.string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
  }
  fs::path home() const { return dir / "home"; }
  // The lists as the relay reads them: a fresh load of the program folder.
  std::vector<ScriptEntry> LoadedScripts() {
    // EXPECT is used as ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(settings.LoadSettings(ProgramFolder(home())));
    return ScriptRegistry(settings).Entries();
  }
  // One line per favorite with its fields joined by "|", so that an empty field shows as "||". The
  // fields are Shift_JIS and are converted after joining, to compare with the UTF-8 texts of the
  // tests.
  std::vector<std::string> LoadedFavorites() {
    EXPECT_TRUE(settings.LoadSettings(ProgramFolder(home())));
    std::vector<std::string> rows;
    for (const web::Favorite& f : web::FavoritesList(settings).All()) {
      rows.push_back(SjisToUtf8(f.number + "|" + f.name + "|" + f.address + "|" +
                                f.start_condition + "|" + f.time + "|" + f.days));
    }
    return rows;
  }
  // The settings and the script registration list joined, byte for byte, to find out whether a
  // refused command wrote anything.
  std::string Files() {
    return ReadFile(home() / "tovi.ini") + ReadFile(home() / "Form" / "ActionList.FRM");
  }
};

TEST_F(ScheduleCommandsTest, AScriptsScheduleDaysAndOptionReachTheRegistrationList) {
  // The days are given out of order on purpose: 金水 has to come back as 水金, in the order of the
  // week.
  ProcessResult result = Tovi({"scripts", "set", "clock", "--start", "一定間隔", "--time", "05:00",
                               "--days", "金水", "--option", "C"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // NEWS and the memo come from the script itself and must survive the change; the schedule, the
  // days and the option are the new ones.
  const ScriptEntry clock{"clock",
                          true,
                          Utf8ToSjis("一定間隔"),
                          "05:00",
                          "NEWS",
                          "C",
                          Utf8ToSjis("水金"),
                          Utf8ToSjis("朝の予定"),
                          Utf8ToSjis("汎用")};
  const ScriptEntry plain{
      "plain", true, Utf8ToSjis("通常"), "", "", "", Utf8ToSjis("毎日"), "m", Utf8ToSjis("汎用")};
  EXPECT_EQ(LoadedScripts(), (std::vector<ScriptEntry>{clock, plain}));

  // What is not given stays; a plain script takes days but keeps running by command.
  ASSERT_EQ(Tovi({"scripts", "set", "clock", "--time", "7:15", "--start", "指定時間"}).exit_code,
            0);
  // 通常 is accepted for this script because it is the condition it already has; the refusals below
  // show that another one is not.
  ASSERT_EQ(Tovi({"scripts", "set", "plain", "--days", "土日", "--start", "通常"}).exit_code, 0);
  // The time 7:15 is stored with two digits as 07:15. Option C and the days 水金 are still those of
  // the first command.
  EXPECT_EQ(Tovi({"scripts", "list"}).out,
            "on\tclock\t指定時間\t07:15\tNEWS\tC\t水金\t汎用\t朝の予定\n"
            "on\tplain\t通常\t\t\t\t土日\t汎用\tm\n");
}

TEST_F(ScheduleCommandsTest, AFavoritesFieldsAndScheduleReachTheFavoritesList) {
  ASSERT_EQ(Tovi({"favorites", "add", "b.example"}).exit_code, 0);
  // The input is again untidy: 6:45 is to become 06:45, and 火月 is to become 月火.
  ProcessResult result =
      Tovi({"favorites", "set", "2", "--name", "ニュース", "--url", "news.example/top", "--start",
            "指定時間", "--time", "6:45", "--days", "火月"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(LoadedFavorites(),
            (std::vector<std::string>{"1|天気|http://a.example/|通常||毎日",
                                      // The editor keeps the address as typed.
                                      "2|ニュース|news.example/top|指定時間|06:45|月火"}));

  // 00:30 is the only interval that is not a whole hour.
  ASSERT_EQ(Tovi({"favorites", "set", "1", "--start", "一定間隔", "--time", "00:30"}).exit_code, 0);
  // Going back to 通常 drops the time, 06:45 until now, but keeps the days.
  ASSERT_EQ(Tovi({"favorites", "set", "2", "--start", "通常"}).exit_code, 0);
  EXPECT_EQ(Tovi({"favorites", "list"}).out,
            "1\t天気\thttp://a.example/\t一定間隔\t00:30\t毎日\n"
            "2\tニュース\tnews.example/top\t通常\t\t月火\n");
}

TEST_F(ScheduleCommandsTest, WhatTheDialogsRefuseIsSaidAndTheFilesStayAsTheyWere) {
  // Exit code 1 means that a value or a target was refused, 2 that the command line itself is
  // wrong. What is allowed depends on the current state: `clock` already starts at a set time, so
  // a lone --time is checked as a time of day, whereas favorite 1 is 通常 and takes no time at all.
  // Days are checked character by character, so 月曜 is refused for its second one.
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  } cases[] = {
      {{"scripts", "set", "clock", "--start", "通常"},
       1,
       "通常 is not offered here; give 一定間隔 or 指定時間"},
      {{"scripts", "set", "clock", "--start", "毎時"},
       1,
       "\"毎時\" is not a start condition; give 通常, 一定間隔 or 指定時間"},
      {{"scripts", "set", "clock", "--time", "25:00"},
       1,
       "\"25:00\" is not a time of day; give HH:MM from 00:00 to 23:59"},
      {{"scripts", "set", "clock", "--start", "一定間隔", "--time", "00:45"},
       1,
       "\"00:45\" is not an interval; give 00:30, or a whole hour from 01:00 to 23:00"},
      {{"scripts", "set", "clock", "--start", "一定間隔"},
       1,
       "一定間隔 needs a time: 00:30, or a whole hour from 01:00 to 23:00"},
      {{"scripts", "set", "clock", "--days", "月曜"},
       1,
       "\"曜\" is not a day; give 毎日, or days of 月火水木金土日"},
      {{"scripts", "set", "clock", "--days", ""}, 1, "曜日を一つ以上指定してください。"},
      {{"scripts", "set", "clock", "--option", "D"},
       1,
       "\"D\" is not an option of clock; give one of: A, B, C"},
      {{"scripts", "set", "plain", "--start", "指定時間", "--time", "07:00"},
       1,
       "plain runs 通常 (by mail and by menu); a start condition is set only for a script "
       "registered with a schedule"},
      {{"scripts", "set", "plain", "--option", "A"}, 1, "plain offers no options"},
      {{"scripts", "set", "朝刊", "--days", "月"}, 1, "no script named 朝刊 is registered"},
      {{"scripts", "set", "clock"}, 2, "give at least one of --start, --time, --days and --option"},
      {{"scripts", "list", "--days", "月"}, 2, "--days is not an option of tovi scripts list"},
      {{"favorites", "set", "1", "--start", "一定間隔", "--time", "00:45"},
       1,
       "\"00:45\" is not an interval; give 00:30, or a whole hour from 01:00 to 23:00"},
      {{"favorites", "set", "1", "--time", "07:00"}, 1, "通常 takes no time"},
      {{"favorites", "set", "1", "--days", "x"},
       1,
       "\"x\" is not a day; give 毎日, or days of 月火水木金土日"},
      {{"favorites", "set", "1", "--name", ""},
       1,
       "a favorite needs a name: the schedules stop at the first one without"},
      {{"favorites", "set", "1", "--url", ""}, 1, "URLを指定してください"},
      {{"favorites", "set", "2", "--days", "月"}, 1, "there is no favorite 2 (the list has 1)"},
      {{"favorites", "set", "one", "--days", "月"}, 2, "N must be a favorite's number"},
      {{"favorites", "set", "1"},
       2,
       "give at least one of --name, --url, --start, --time and --days"},
      {{"favorites", "add", "http://b.example/", "--start", "一定間隔"},
       2,
       "--start is not an option of tovi favorites add"},
  };
  // Taken once, before the first case: since no case may change the files, the cases do not depend
  // on their order.
  const std::string before = Files();
  for (const Case& c : cases) {
    const ProcessResult result = Tovi(c.args);
    // Reads the first three arguments, so every case needs at least that many.
    const std::string who = c.args[0] + " " + c.args[1] + " " + c.args[2];
    EXPECT_EQ(result.exit_code, c.exit_code) << who << ": " << result.err;
    // The table leaves out the prefix and the line end, which are the same for all messages; the
    // comparison is still of the whole stderr.
    EXPECT_EQ(result.err, "error: " + c.message + "\n") << who;
    // Checked after each case, so that a failure names the command that wrote to the files.
    EXPECT_EQ(Files(), before) << who;
  }
}

}  // namespace
}  // namespace tovi::testing
