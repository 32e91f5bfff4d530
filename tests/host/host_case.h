#pragma once
// A script case on the host library: its inputs and what it must leave behind, and the check
// that runs it on a fresh program folder. Read from the comment lines of the scripts in cases/
// and from the examples of the help files. Texts in UTF-8.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace tovi::testing {

struct HostCase {
  bool workshop = false;
  bool without_web = false;  // "ウェブを読込まずに実行/F10"
  std::vector<std::string> document;
  std::string menu;
  // The mail and page the script is run for (the debug inputs in a workshop run).
  std::string sender_address;
  std::string sender_name;
  std::string subject;
  std::string url;
  std::string title;
  std::vector<std::string> debug;
  std::vector<std::string> final_document;
  bool check_document = false;
  std::vector<std::string> monitor;
  std::string error = "(no error)";
};

inline void GiveInputs(HostFixture& f, const HostCase& c) {
  f.SetDocument(c.document);
  f.context.workshop_run = c.workshop;
  f.context.workshop_without_web = c.without_web;
  if (c.workshop) {
    WorkshopInputs& inputs = f.context.workshop;
    inputs.menu = Utf8ToSjis(c.menu);
    inputs.sender_address = Utf8ToSjis(c.sender_address);
    inputs.sender_name = Utf8ToSjis(c.sender_name);
    inputs.subject = Utf8ToSjis(c.subject);
    inputs.url = Utf8ToSjis(c.url);
    inputs.title = Utf8ToSjis(c.title);
    return;
  }
  CurrentItem& current = f.tovi->current();
  const MenuCall call = SplitMenuCall(Utf8ToSjis(c.menu));
  current.switches.menu_command = c.menu.empty() ? "" : call.command;
  current.switches.menu_option = call.option;
  current.mail.sender_address = Utf8ToSjis(c.sender_address);
  current.mail.sender_name = Utf8ToSjis(c.sender_name);
  current.mail.subject = Utf8ToSjis(c.subject);
  current.web_url = Utf8ToSjis(c.url);
  current.web_title = Utf8ToSjis(c.title);
}

// One run of the case on a fresh program folder.
inline void CheckRun(const std::vector<std::string>& lines, const HostCase& expected, bool caches) {
  HostFixture f;
  f.pp.set_caches_enabled(caches);
  GiveInputs(f, expected);
  EXPECT_EQ(f.Run(lines), expected.error);
  EXPECT_EQ(f.DebugUtf8(), expected.debug);
  if (expected.check_document) {
    EXPECT_EQ(f.DocumentUtf8(), expected.final_document);
  }
  std::vector<std::string> monitor;
  for (const auto& line : f.tovi->monitor().lines()) monitor.push_back(SjisToUtf8(line.text));
  // The Tovi object's own lines (window creation) are not the script's.
  if (!expected.monitor.empty()) {
    const auto shown = std::min(monitor.size(), expected.monitor.size());
    EXPECT_EQ(std::vector<std::string>(monitor.end() - shown, monitor.end()), expected.monitor);
  }
}

// Both ways the interpreter can run, which must not differ.
inline void CheckRuns(const std::vector<std::string>& lines, const HostCase& expected) {
  for (bool caches : {true, false}) {
    SCOPED_TRACE(caches ? "caches on" : "caches off");
    CheckRun(lines, expected, caches);
  }
}

}  // namespace tovi::testing
