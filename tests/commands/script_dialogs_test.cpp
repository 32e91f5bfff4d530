// The properties dialog, the load dialog and the workshop's save, on the real interpreter.

#include "commands/script_dialogs.h"

#include <gtest/gtest.h>

#include "commands/relay_scripts.h"
#include "commands_fixture.h"
#include "platform/headless_ui.h"
#include "text/sjis.h"

namespace tovi {
namespace {

using testing::S;

// Builds a RelayScripts on the shared fixture's settings, monitor, loop and ui, with dir /
// "Script" as its script folder. CommandsFixture is a base class, so those objects exist before
// the frame is filled.
class ScriptDialogsTest : public ::testing::Test, public testing::CommandsFixture {
 protected:
  ScriptDialogsTest()
      : scripts(RelayScriptsFrame{settings, monitor, state, running_time, current, loop, ui,
                                  dir / "Script"}) {}

  // Opens the dialog's logic from a row and script text alone, with no file or registered row
  // behind it. Clearing error first keeps a message from an earlier failed call out of the next
  // assertion.
  std::optional<ScriptProperties> Open(const ScriptEntry& row, const std::string& script) {
    error.clear();
    return ScriptProperties::Open(row, SplitLines(S(script)), scripts.selection(), error);
  }

  // Stays above scripts: members are built in declaration order, and the constructor of scripts is
  // handed this object.
  RunningTime running_time;
  RelayScripts scripts;
  std::string error;
};

TEST_F(ScriptDialogsTest, PropertiesOfferTheDeclaredOptionsAndKeepTheRestOfTheRow) {
  const ScriptEntry row{"news",   true, S("一定間隔"), "03:00",
                        "NEWS",   "B",  S("月"),       S("説明 http://example.jp/help 参照"),
                        S("分類")};
  auto properties = Open(row,
                         "begin Title('t'); Memo('m'); SetKPXOption('A,B,C');"
                         " DefaultInterval(diInterval, 300, dwMon); end.");
  ASSERT_TRUE(properties) << error;
  EXPECT_EQ(properties->Caption(), S("newsのプロパティ"));
  EXPECT_TRUE(properties->schedule_button_visible());
  EXPECT_EQ(properties->CommandText("#"), "#@ NEWS");
  EXPECT_EQ(properties->option_items(), (std::vector<std::string>{"A", "B", "C"}));
  // The drop-down starts on the row's own choice, not on the first declared item, which would be
  // A.
  EXPECT_EQ(properties->option_text, "B");
  EXPECT_EQ(properties->declared_kind(), 1);
  EXPECT_EQ(properties->DescriptionLink(), "http://example.jp/help");

  properties->option_text = "C";
  properties->shown.start_condition = S("指定時間");
  properties->shown.time = "07:30";
  properties->shown.days = S("月金");
  // Ok merges two sources: condition, time and days come from shown, the option from option_text.
  // The name, check mark, command, description and category come through as the opened row had
  // them.
  const ScriptEntry changed = properties->Ok();
  EXPECT_EQ(changed, (ScriptEntry{"news", true, S("指定時間"), "07:30", "NEWS", "C", S("月金"),
                                  row.description, row.category}));

  ScriptRegistry registry(settings);
  registry.Append(row);
  registry.Update(0, changed);
  EXPECT_EQ(registry.Entries(), std::vector<ScriptEntry>{changed});

  properties->option_text = "";  // an empty drop-down keeps the row's option
  // The fallback is B from the row given to Open, although the Ok above already returned C: Ok
  // does not write its result back into that row.
  EXPECT_EQ(properties->Ok().option, "B");
}

TEST_F(ScriptDialogsTest, PropertiesOfAPlainScriptHideWhatItLacks) {
  const ScriptEntry row{"plain", true, S("通常"), "", "", "", S("毎日"), "no link", S("汎用")};
  auto properties = Open(row, "begin Title('t'); Memo('m'); end.");
  ASSERT_TRUE(properties) << error;
  EXPECT_FALSE(properties->schedule_button_visible());
  EXPECT_EQ(properties->CommandText("#"), std::nullopt);
  EXPECT_FALSE(properties->options_visible());
  EXPECT_EQ(properties->DescriptionLink(), std::nullopt);

  EXPECT_FALSE(Open(row, "begin Nonsense(; end."));
}

TEST_F(ScriptDialogsTest, PropertiesOfARegisteredRowReachTheListAndKeepItsCheckMark) {
  ScriptRegistration& registration = scripts.registration();
  std::filesystem::create_directories(dir / "Script");
  testing::WriteFile(dir / "Script" / "news.KPX",
                     S("begin Memo('m'); SetKPXOption('A,B'); DefaultInterval(diClock, 730, "
                       "dwMon); end."));
  ASSERT_TRUE(registration.RegisterFiles({dir / "Script" / "news.KPX"}, false, false));
  std::optional<ScriptProperties> properties = registration.OpenProperties("news");
  ASSERT_TRUE(properties);
  EXPECT_EQ(properties->declared_kind(), 2);
  EXPECT_EQ(properties->shown.time, "07:30");
  properties->shown.start_condition = S("一定間隔");
  properties->shown.time = "05:00";
  properties->shown.days = S("火土");
  properties->option_text = "B";
  // Ticked off while the dialog was open: OK keeps the list's check mark.
  registration.registry().SetEnabled("news", false);
  ASSERT_TRUE(registration.ApplyProperties(*properties));
  const ScriptEntry row = registration.registry().Entries().at(0);
  // The script has no Register or Category, so the command is empty and the category falls back to
  // 汎用; "m" is its Memo.
  EXPECT_EQ(row, (ScriptEntry{"news", false, S("一定間隔"), "05:00", "", "B", S("火土"), "m",
                              S("汎用")}));
  EXPECT_EQ(registration.RegisteredSource("news"), testing::ReadFile(dir / "Script" / "news.KPX"));

  // A row deleted meanwhile is not brought back; a missing file is reported, with a box.
  registration.registry().Remove({0});
  // properties still holds what it was opened with, so the refusal rests on the list having no row
  // of that name any more.
  EXPECT_FALSE(registration.ApplyProperties(*properties));
  EXPECT_TRUE(registration.registry().Entries().empty());
  EXPECT_FALSE(registration.OpenProperties("news"));
  // With the row back and the file removed next, OpenProperties fails for the missing file and
  // not, as above, for the missing row.
  registration.registry().Append(row);
  std::filesystem::remove(dir / "Script" / "news.KPX");
  EXPECT_FALSE(registration.OpenProperties("news"));
  EXPECT_TRUE(MonitorShows("スクリプトを読み込めません", NaviColour::kErr));
  EXPECT_FALSE(registration.RegisteredSource("news"));
}

// A click during a script's message box (or its wait for the network) may ask for a
// self-describing run or a registration; both are refused instead of resetting the running
// script's context or losing a row.
class ClicksDuringARun : public HeadlessUi {
 public:
  using HeadlessUi::HeadlessUi;
  // Runs inside the outer script's MessageBox call, so a script is in progress when both requests
  // arrive. Returning kOk lets that script go on to its next statement.
  Choice Ask(const Question&) override {
    result = scripts->selection().Describe({"begin end."}, DescriptionRun::kProperties);
    registered = scripts->registration().RegisterFiles({file}, false, true);
    return Choice::kOk;
  }
  // Set after construction: RelayScripts needs the ui for its frame, so the ui must exist first
  // and learn of the scripts later.
  RelayScripts* scripts = nullptr;
  std::filesystem::path file;
  DescriptionResult result;
  bool registered = true;
};

TEST_F(ScriptDialogsTest, ASelfDescribingRunDuringAScriptIsRefused) {
  ClicksDuringARun clicking_ui(log);
  RelayScripts own(RelayScriptsFrame{settings, monitor, state, running_time, current, loop,
                                     clicking_ui, dir / "Script"});
  clicking_ui.scripts = &own;
  std::filesystem::create_directories(dir / "Script");
  clicking_ui.file = dir / "Script" / "again.KPX";
  testing::WriteFile(clicking_ui.file, "begin Memo('new'); end.");
  const ScriptEntry row{"again", true, S("通常"), "", "", "", S("毎日"), "old", S("汎用")};
  own.registration().registry().Append(row);
  own.context().script_option = "kept";
  own.selection().RunScript(
      {"var i: Integer; begin i := MessageBox('t', 'c', 0); Document := KPXOption; end."});
  EXPECT_FALSE(clicking_ui.result.ok);
  EXPECT_EQ(clicking_ui.result.error, S("スクリプトは既に実行中です"));
  // The outer script reads KPXOption after the box closes, so the text "kept" shows that the
  // nested Describe left script_option alone.
  EXPECT_EQ(own.selection().DocumentText(), "kept\r\n");
  EXPECT_FALSE(own.context().navigation_suppressed);
  // A registration then waits too: the registered row stays as it was.
  EXPECT_FALSE(clicking_ui.registered);
  // The file's Memo is 'new' and the row's description is "old", so a registration that got
  // through would show here.
  EXPECT_EQ(own.registration().registry().Entries(), std::vector<ScriptEntry>{row});
}

// The scheme matches in either case and the address keeps its spelling. Besides blanks and line
// breaks, a brace ends it, and so does the first byte of 日, which is above 0x7F in Shift_JIS. The
// bare word HTTP is no address.
TEST(FirstWebAddressTest, EndsAtBlanksHighBytesAndDoubleByteCharacters) {
  EXPECT_EQ(FirstWebAddress("see HTTP://a.jp/x y"), "HTTP://a.jp/x");
  EXPECT_EQ(FirstWebAddress("https://a.jp/{x}"), "https://a.jp/");
  EXPECT_EQ(FirstWebAddress(S("http://a.jp/日本")), "http://a.jp/");
  EXPECT_EQ(FirstWebAddress("http://a.jp/\r\nnext"), "http://a.jp/");
  EXPECT_EQ(FirstWebAddress("HTTP docs only"), std::nullopt);
}

TEST_F(ScriptDialogsTest, LoadingNeedsAChoice) {
  ScriptRegistry registry(settings);
  registry.Append({"one", true, S("通常"), "", "", "", S("毎日"), "", ""});
  EXPECT_EQ(ChooseScriptToLoad(registry, std::nullopt).refusal,
            S("読み込みたいスクリプトを選択してください"));
  EXPECT_EQ(ChooseScriptToLoad(registry, 0).name, "one");
}

// The refusal comes from checking which declarations are there, the proposed name from running the
// script, which is why PlanSave needs the selection as well as the text.
TEST_F(ScriptDialogsTest, SavingChecksTheDeclarationsAndProposesTheTitle) {
  EXPECT_EQ(PlanSave("begin end.", scripts.selection()).refusal,
            S("Titleが書かれていません\n\rMemoが書かれていません\n\rCategoryが書かれていません"));
  const SavePlan plan =
      PlanSave(S("begin Title('ニュース'); Memo('m'); Category('c'); end."), scripts.selection());
  EXPECT_TRUE(plan.may_save());
  EXPECT_EQ(plan.proposed_name, S("ニュース"));
  // A title after an early exit is never reached: the proposed name is empty.
  EXPECT_EQ(PlanSave("begin exit; Title('t'); Memo('m'); Category('c'); end.", scripts.selection())
                .proposed_name,
            "");
}

}  // namespace
}  // namespace tovi
