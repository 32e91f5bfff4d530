// The interpreter's outside face: host routines and objects through the events, error
// transport, Stop, Pause and the refusal of a second run.

#include <gtest/gtest.h>

#include "script/poor_pascal.h"
#include "text/code_page.h"
#include "text/sjis_literal.h"

namespace tovi::script {
namespace {

// A run that fails with an empty message gives an empty string, which stays distinct from a run
// that ends normally.
std::string ErrorOf(TPoorPascal& pp) {
  try {
    pp.Run();
  } catch (const ScriptError& error) {
    return SjisToUtf8(error.what());
  }
  return "(no error)";
}

// One call of the string object's handler, with the value as it stood on entry, before a read
// fills it in. Mode 0 is a read and mode 1 a write.
struct ObjectEvent {
  std::string name;
  std::int32_t index;
  int gs_mode;
  std::string value;
};

TEST(HostObjects, EveryReadAsksTheHostAndWritesStoreThenTell) {
  TPoorPascal pp;
  pp.AddStrObj("Doc", "", false, 4);
  pp.AddIntObj("Count", false, 0, 1);
  std::vector<ObjectEvent> events;
  pp.StrObjParam = [&](const std::string& name, std::int32_t index, std::uint8_t mode,
                       std::int32_t& err_cd, std::string& value) {
    events.push_back({name, index, mode, value});
    // Numbering the answers makes each read distinguishable: the two reads in the first assignment
    // give v1 and v2, so the write that follows must carry v1v2.
    if (mode == 0) value = "v" + std::to_string(events.size());
    err_cd = 0;
  };
  // This handler records nothing, so the four events counted below belong to Doc alone: two reads
  // and two writes.
  pp.IntObjParam = [&](const std::string&, std::int32_t, std::uint8_t, std::int32_t& err_cd,
                       std::int64_t& value) {
    value = 41;
    err_cd = 0;
  };
  pp.Source = {"var s: String; i: Integer;", "begin s := doc + DOC; Doc := s; i := Count + 1;",
               "Doc := IntToStr(i) end."};
  pp.Run();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].name, "Doc");  // the name as declared
  EXPECT_EQ(events[0].index, 4);
  EXPECT_EQ(events[0].gs_mode, 0);
  EXPECT_EQ(events[1].gs_mode, 0);
  EXPECT_EQ(events[2].gs_mode, 1);
  EXPECT_EQ(events[2].value, "v1v2");
  EXPECT_EQ(events[3].value, "42");
  // The assigned text is also kept in the variable itself, where the host finds it after the run.
  EXPECT_EQ(pp.FindVar("doc")->text_value, "42");
}

TEST(HostObjects, AReadWithoutHandlerEndsTheRunThroughErrorProc) {
  TPoorPascal pp;
  pp.AddStrObj("Doc", "", false, 4);
  std::int32_t reported = 0;
  // The handler may replace the message, and what it leaves there becomes the text of the
  // exception that Run throws.
  pp.ErrorProc = [&](std::int32_t code, std::string& message) {
    reported = code;
    message = "host said no";
  };
  pp.Source = {"var s: String; begin s := Doc end."};
  EXPECT_EQ(ErrorOf(pp), "host said no");
  EXPECT_EQ(reported, -1);
}

TEST(HostRoutines, ReceiveUpperCasedNamesAndOwnArgumentsPerCall) {
  TPoorPascal pp;
  pp.DeclarePrototype = {"function Twice ( S : String ) : String ; Index 7;",
                         "function Add(a, b: Integer): Integer; index 3;",
                         "procedure Fail(code: Integer); index 9;"};
  std::vector<std::string> names;
  pp.StrFuncParam = [&](const std::string& name, std::int32_t index, const ArgumentList& args,
                        std::int32_t& err_cd, std::string& result) {
    names.push_back(name + "/" + std::to_string(index) + "/" + args[0].first);
    result = args[0].second.text_value + args[0].second.text_value;
    err_cd = 0;
  };
  pp.IntFuncParam = [&](const std::string&, std::int32_t, const ArgumentList& args,
                        std::int32_t& err_cd, std::int64_t& result) {
    result = args[0].second.int_value + args[1].second.int_value;
    err_cd = 0;
  };
  std::string message_for;
  // The script picks the error code through its argument; a code other than 0 ends the run and
  // reaches ErrorProc.
  pp.ProcParam = [&](const std::string&, std::int32_t, const ArgumentList& args,
                     std::int32_t& err_cd) { err_cd = static_cast<std::int32_t>(args[0].second.int_value); };
  pp.ErrorProc = [&](std::int32_t code, std::string& message) {
    message = code == 101 ? "one-oh-one" : "";
  };
  // The calls are nested so that arguments shared between them would spoil the results.
  // Twice('ab') gives abab, with c added ababc, and doubled ababcababc; the sums are 3 + 7 = 10.
  // Only when both values are right does the script reach fail(101), so the error text checks them
  // too.
  pp.Source = {"var s: String; i: Integer;",
               "begin s := twice(Twice('ab') + 'c'); i := Add(Add(1, 2), Add(3, 4));",
               "if s = 'ababcababc' then if i = 10 then fail(101) end."};
  EXPECT_EQ(ErrorOf(pp), "one-oh-one");
  EXPECT_EQ(names, (std::vector<std::string>{"TWICE/7/S", "TWICE/7/S"}));
}

TEST(HostRoutines, AnUnassignedEventEndsTheRunWithCodeMinusOne) {
  TPoorPascal pp;
  pp.DeclarePrototype = {"procedure Hello;"};
  pp.Source = {"Hello;"};
  std::int32_t reported = 0;
  // The message is left untouched here and is empty, yet Run still throws.
  pp.ErrorProc = [&](std::int32_t code, std::string&) { reported = code; };
  EXPECT_EQ(ErrorOf(pp), "");
  EXPECT_EQ(reported, -1);
}

TEST(Stop, DuringPauseEndsThePauseAndTheScriptQuietly) {
  TPoorPascal pp;
  pp.DeclarePrototype = {"procedure print(S: String); index 1;"};
  std::vector<std::string> printed;
  pp.ProcParam = [&](const std::string&, std::int32_t, const ArgumentList& args,
                     std::int32_t& err_cd) {
    printed.push_back(args[0].second.text_value);
    err_cd = 0;
  };
  bool paused = false;
  pp.PauseProc = [&] { paused = true; };
  std::string stop_error;
  int pumps = 0;
  // Stands in for the host's message loop: it may return only once done() is true. Stop throws to
  // its own caller while a script runs, so the exception is caught here, as a host's button
  // handler would have to, and must not escape through the wait. One call is enough to make done()
  // true.
  pp.platform.wait_until = [&](const std::function<bool()>& done) {
    while (!done()) {
      ++pumps;
      EXPECT_TRUE(pp.IsRunning());
      try {
        pp.Stop();
      } catch (const ScriptError& error) {
        stop_error = SjisToUtf8(error.what());
      }
    }
  };
  pp.Source = {"print('a'); Pause; print('b');"};
  // Run returns normally after the stop: the exception went to the caller of Stop, not to the
  // caller of Run.
  pp.Run();
  EXPECT_TRUE(paused);
  EXPECT_EQ(pumps, 1);
  EXPECT_EQ(stop_error, "実行を中断しました");
  EXPECT_EQ(printed, std::vector<std::string>{"a"});
  EXPECT_FALSE(pp.IsRunning());
  pp.Stop();  // outside a run: nothing
}

TEST(Run, IsNeverEnteredTwiceAtOnce) {
  TPoorPascal pp;
  std::string inner_error;
  pp.platform.process_messages = [&] {
    // Keeps the first outcome should messages be processed more than once. The refusal is caught
    // inside the callback, so the outer run goes on to its end.
    if (!inner_error.empty()) return;
    try {
      pp.Run();
      inner_error = "(no error)";
    } catch (const ScriptError& error) {
      inner_error = SjisToUtf8(error.what());
    }
  };
  pp.Source = {"ProcessMessages;"};
  pp.Run();
  EXPECT_EQ(inner_error, "スクリプトは既に実行中です");
}

TEST(Run, AStatementLimitStopsARunawayScript) {
  TPoorPascal pp;
  pp.set_statement_limit(1000);
  pp.Source = {"var i: Integer; begin while True do i := i + 1 end."};
  // Reaching the limit ends the run without an exception, so the variable can be inspected
  // afterwards. The bounds are wide on purpose: they do not fix how many statements one turn of
  // the loop counts as.
  pp.Run();
  EXPECT_LE(pp.FindVar("i")->int_value, 1000);
  EXPECT_GT(pp.FindVar("i")->int_value, 100);
}

TEST(Builtins, ReachThePlatformServices) {
  TPoorPascal pp;
  std::vector<std::string> calls;
  pp.platform.sleep = [&](std::int32_t ms) { calls.push_back("sleep " + std::to_string(ms)); };
  pp.platform.message_box = [&](const std::string& text, const std::string& caption,
                                std::int32_t flags) -> std::int64_t {
    calls.push_back("box " + text + " " + caption + " " + std::to_string(flags));
    return 6;
  };
  pp.platform.exec = [&](const std::string& path, const std::string& args,
                         bool wait) -> std::int64_t {
    calls.push_back("exec " + path + " " + args + (wait ? " wait" : ""));
    return wait ? 3 : -1;
  };
  // The sleep time is cut to its low 32 bits: $100000005 is 4294967296 + 5, so the host is asked
  // for 5. In the second Exec the 1 does not count as True, so the host is told not to wait.
  pp.Source = {"var i: Integer; begin Sleep($100000005); i := MessageBox('t', 'c', 4);",
               "i := i + Exec('p', 'a', True) + Exec('p', 'a', 1) end."};
  pp.Run();
  EXPECT_EQ(calls, (std::vector<std::string>{"sleep 5", "box t c 4", "exec p a wait", "exec p a"}));
  // The box returns 6, the waiting Exec 3 and the other -1, which makes 8; the results come back
  // as signed numbers.
  EXPECT_EQ(pp.FindVar("i")->int_value, 8);
}

}  // namespace
}  // namespace tovi::script
