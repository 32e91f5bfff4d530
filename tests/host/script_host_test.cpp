// The host library's effects outside the Document: the switches, the ScriptContext, the error
// table, trial mode, the programs setting, and navigation through the page loader.

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace tovi {
namespace {

using testing::HostFixture;

// The first run is a registration run, so Register takes effect. The second is not, and shows
// which values a new run clears and which it leaves alone.
TEST(ScriptHost, ScriptsDescribeThemselvesAndSetTheSwitches) {
  HostFixture f;
  f.context.registration_run = true;
  EXPECT_EQ(f.Run({"Title('T'); Memo('M'); Category('C'); Register('NEWS');",
                   "DefaultInterval(diClock, 730, dwMon + dwFri); SetKPXOption('A,,B');",
                   "MailFilterFlag(1); MakeMailDetailFlag(True); DisableMailFilter(mf_DeleteSpace);",
                   "ChangeMailAddress('x@y');"}),
            "(no error)");
  // Held by reference, so the check of menu_command after the second run reads the live switches
  // and not a copy from the first.
  const ItemSwitches& switches = f.tovi->current().switches;
  EXPECT_EQ(f.context.title, "T");
  EXPECT_EQ(f.context.memo, "M");
  EXPECT_EQ(f.context.category, "C");
  EXPECT_EQ(switches.menu_command, "NEWS");
  EXPECT_EQ(f.context.schedule_kind, kDiClock);
  EXPECT_EQ(f.context.schedule_time, 730);
  // The script adds the two day constants itself, and their sum has to arrive unchanged as 17.
  EXPECT_EQ(f.context.schedule_days, 17);
  // The option is stored as one string with its empty middle item, not split or tidied.
  EXPECT_EQ(f.context.script_option, "A,,B");
  EXPECT_FALSE(switches.mail_filter_flag);
  EXPECT_TRUE(switches.detail_flag);
  EXPECT_TRUE(switches.IsFilterDisabled(kMfDeleteSpace));
  EXPECT_EQ(f.tovi->current().mail.forced_address, "x@y");

  // The next run clears title, memo and the schedule kind; Register outside registration
  // does nothing.
  f.context.registration_run = false;
  EXPECT_EQ(f.Run({"Register('OTHER');"}), "(no error)");
  EXPECT_EQ(f.context.title, "");
  EXPECT_EQ(f.context.schedule_kind, kNoSchedule);
  // The category is not part of the reset, so it keeps the value from the first run.
  EXPECT_EQ(f.context.category, "C");
  EXPECT_EQ(switches.menu_command, "NEWS");
}

// The sender address has different values in the mail and in the workshop inputs, so the printed
// one shows which source the script read.
TEST(ScriptHost, WorkshopRunsReadTheDebugInputsAndRefillTheOptionSelector) {
  HostFixture f;
  f.tovi->current().mail.sender_address = "relay@x";
  f.context.workshop_run = true;
  f.context.workshop.sender_address = "debug@x";
  f.context.workshop.option_text = "B";
  EXPECT_EQ(f.Run({"print(MailAddress); print(KPXOption); SetKPXOption('A,B,C');"}),
            "(no error)");
  EXPECT_EQ(f.DebugUtf8(), (std::vector<std::string>{"debug@x", "B"}));
  // KPXOption was printed before SetKPXOption ran, hence "B" above. The call then splits its text
  // at the commas into the selector's items.
  EXPECT_EQ(f.context.workshop.option_items, (std::vector<std::string>{"A", "B", "C"}));
}

// ip still writes in trial mode while print does not, so the single debug line is the search
// result. The Document keeps "a" although the script assigned 'b' to it.
TEST(ScriptHost, TrialModeKeepsPrintAndDocumentWritesQuiet) {
  HostFixture f;
  f.context.trial_mode = true;
  f.context.workshop_run = true;
  f.SetDocument({"a"});
  EXPECT_EQ(f.Run({"print('x'); Document := 'b'; ip(LineSearch('a'));"}), "(no error)");
  EXPECT_EQ(f.DebugUtf8(), std::vector<std::string>{"0"});
  EXPECT_EQ(f.DocumentUtf8(), std::vector<std::string>{"a"});
}

TEST(ScriptHost, ProgramsStartOnlyWhenTheSettingAllowsThem) {
  // Records each call in place of starting anything. Run returns 7 only when wait is true, so a 7
  // in the debug output proves that the script's True reached the launcher.
  struct FakeLauncher : ProcessLauncher {
    std::int64_t Run(const std::string& path, const std::string& args, bool wait) override {
      calls.push_back(path + " " + args);
      return wait ? 7 : -1;
    }
    std::int64_t Open(const std::string& path, const std::string&) override {
      calls.push_back("open " + path);
      return 33;
    }
    std::vector<std::string> calls;
  };
  for (bool allowed : {false, true}) {
    // Declared before the fixture that holds its address, so it is destroyed after it. Both are
    // made anew for each setting, and no call carries over from the pass before.
    FakeLauncher launcher;
    HostFixture f(&launcher);
    f.tovi->settings().SetBool("AllowScriptPrograms", allowed);
    const std::vector<std::string> script = {"ip(Exec('prog', 'a b', True)); ip(Shell('doc.txt', ''));"};
    EXPECT_EQ(f.Run(script), "(no error)");
    if (allowed) {
      EXPECT_EQ(launcher.calls, (std::vector<std::string>{"prog a b", "open doc.txt"}));
      EXPECT_EQ(f.DebugUtf8(), (std::vector<std::string>{"7", "33"}));
    } else {
      EXPECT_TRUE(launcher.calls.empty());
      // A refusal is no script error: the run ends normally, Exec yields 0 and Shell yields 2, and
      // the monitor gets the message checked next.
      EXPECT_EQ(f.DebugUtf8(), (std::vector<std::string>{"0", "2"}));
      EXPECT_TRUE(testing::MonitorHas(f.tovi->monitor(), "許可されていません"));
    }
    // A registration run never starts programs, whatever the setting says.
    launcher.calls.clear();
    f.context.registration_run = true;
    f.Run(script);
    EXPECT_TRUE(launcher.calls.empty());
  }
}

TEST(ScriptHost, NavigateLoadsThePageIntoTheDocument) {
  // Keeps the requests in order and answers with a page built from the request, so that the test
  // can check both what was asked and what the script saw.
  struct FakeLoader : PageLoader {
    LoadedPage LoadPage(const PageRequest& request) override {
      requests.push_back(request);
      LoadedPage page;
      page.loaded = true;
      page.text = "line 1\r\nline 2\r\n";
      page.url = "http://" + request.url;
      page.title = "T";
      // The flag is the reverse of the request's difference_output. Navigate2 asks with false and
      // gets it set, after which the next Navigate is expected to ask with true.
      page.ignored_stored_copy = !request.difference_output;
      return page;
    }
    LoadedPage SubmitForm(const FormSubmission&) override { return {}; }
    std::vector<PageRequest> requests;
  };
  HostFixture f;
  FakeLoader loader;
  f.host.set_page_loader(&loader);
  EXPECT_EQ(f.Run({"Navigate2('a.jp'); print(WebURL + ' ' + WebTitle); Navigate('b.jp');"}),
            "(no error)");
  ASSERT_EQ(loader.requests.size(), 2u);
  EXPECT_FALSE(loader.requests[0].difference_output);
  EXPECT_TRUE(loader.requests[1].difference_output);  // the stored copy turned it back on
  // The text ends with a line break, which must not add an empty third line.
  EXPECT_EQ(f.DocumentUtf8(), (std::vector<std::string>{"line 1", "line 2"}));
  // The print stands between the two navigations, so it shows the first page, while web_url
  // afterwards holds the second.
  EXPECT_EQ(f.DebugUtf8(), std::vector<std::string>{"http://a.jp T"});
  EXPECT_EQ(f.tovi->current().web_url, "http://b.jp");

  f.context.navigation_suppressed = true;
  EXPECT_EQ(f.Run({"Navigate('c.jp');"}), "(no error)");
  // The count is still 2: a suppressed Navigate never reaches the loader, yet the script ends
  // without an error.
  EXPECT_EQ(loader.requests.size(), 2u);
}

TEST(ScriptHost, ErrorMessagesAppearOnlyInWorkshopRuns) {
  HostFixture f;
  f.SetDocument({"a"});
  EXPECT_EQ(f.Run({"ChangeChr('a', 'b', 3);"}), "");
  EXPECT_FALSE(f.context.error_reported);
  f.context.workshop_run = true;
  EXPECT_EQ(f.Run({"ChangeChr('a', 'b', 3);"}),
            "ChangeChrの処理で文章の範囲を超えた行番号が指定されました");
  EXPECT_TRUE(f.context.error_reported);
  // A number with no message gives an empty string.
  EXPECT_EQ(ScriptHost::ErrorMessage(99), "");
}

TEST(MenuCall, SplitsAtTheFirstSpaceOfEitherWidth) {
  EXPECT_EQ(SplitMenuCall("NEWS sports  today").command, "NEWS");
  EXPECT_EQ(SplitMenuCall("NEWS sports  today").option, "sports  today");
  // An empty command is replaced by a fixed text. The same happens when the call starts with a
  // space, and the option behind that space is still kept.
  EXPECT_EQ(SplitMenuCall("").command, "NO COMMAND STRINGS (TOVI)");
  EXPECT_EQ(SplitMenuCall(" x").command, "NO COMMAND STRINGS (TOVI)");
  EXPECT_EQ(SplitMenuCall(" x").option, "x");
  EXPECT_EQ(SplitMenuCall("NEWS").option, "");
}

TEST(MenuArguments, KeepTheLastWordsInTheTenthAndEmptyWordsBetweenSpaces) {
  // One context serves all three calls, so that what a call leaves untouched can be seen in the
  // next.
  ScriptContext context;
  BuildMenuArguments(context, "a  b");
  EXPECT_EQ(context.menu_args[1], "a");
  EXPECT_EQ(context.menu_args[2], "");
  EXPECT_EQ(context.menu_args[3], "b");
  EXPECT_EQ(context.menu_arg_count, 3);
  BuildMenuArguments(context, "1 2 3 4 5 6 7 8 9 10 11 12");
  EXPECT_EQ(context.menu_args[9], "9");
  // With twelve words, slots 1 to 9 take the first nine, and slot 10 ends up with the last, "12".
  // The count stops at 9 although slot 10 is filled.
  EXPECT_EQ(context.menu_args[10], "12");
  EXPECT_EQ(context.menu_arg_count, 9);
  BuildMenuArguments(context, "");
  EXPECT_EQ(context.menu_args[0], "");
  EXPECT_EQ(context.menu_arg_count, 9);  // an empty option keeps the count
}

}  // namespace
}  // namespace tovi
