// The man page tovi(1) names every command and every option the parsers accept, and every tag
// the headless monitor writes: read from the command table, the option tables and the sources
// that write the tags, so that neither can change without the other.

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "cli/commands.h"
#include "cli/stderr_monitor_view.h"
#include "support/temp_dir.h"

namespace tovi {
namespace {

const std::filesystem::path kSource = TOVI_SOURCE_DIR;

std::string ManPage() { return testing::ReadFile(kSource / "doc" / "tovi.1.scd"); }

bool Names(const std::string& page, const std::string& bold) {
  return page.find("*" + bold + "*") != std::string::npos;
}

TEST(ManPageTest, NamesEveryCommandAndEveryOptionOfItsParser) {
  const std::string page = ManPage();
  ASSERT_FALSE(page.empty());
  auto expect_options = [&](cli::OptionTable options, std::string_view who) {
    for (const cli::OptionInfo& option : options) {
      EXPECT_TRUE(Names(page, "--" + std::string(option.name))) << who << ": --" << option.name;
      if (option.short_name) {
        EXPECT_TRUE(Names(page, std::string("-") + option.short_name))
            << who << ": -" << option.short_name;
      }
    }
  };
  for (const cli::Command& command : cli::Commands()) {
    // "*tovi run*", or a form such as "*tovi config get*".
    EXPECT_NE(page.find("*tovi " + std::string(command.name)), std::string::npos) << command.name;
    expect_options(command.options(), command.name);
  }
  expect_options(cli::GlobalOptions(), "every command");
  EXPECT_TRUE(Names(page, "--version"));
}

// Adds each "[tag] or "[tag]" of a source text: a literal that starts a log line.
void LiteralTags(const std::string& text, std::set<std::string>& tags) {
  for (std::size_t at = text.find("\"["); at != std::string::npos; at = text.find("\"[", at + 1)) {
    std::size_t end = at + 2;
    while (end < text.size() && std::islower(static_cast<unsigned char>(text[end]))) ++end;
    if (end > at + 2 && end + 1 < text.size() && text[end] == ']' &&
        (text[end + 1] == ' ' || text[end + 1] == '"')) {
      tags.insert(text.substr(at + 2, end - at - 2));
    }
  }
}

// The tags of the monitor's colour classes and the literal "[tag]" texts of the writers.
std::set<std::string> MonitorTags() {
  std::set<std::string> tags;
  for (NaviColour colour :
       {NaviColour::kSys, NaviColour::kErr, NaviColour::kMsg, NaviColour::kServerAction}) {
    tags.emplace(cli::ColourClassName(colour));
  }
  for (const char* writer :
       {"src/platform/headless_ui.cpp", "src/cli/stderr_monitor_view.cpp",
        "src/platform/journal_log_sink.cpp", "src/platform/file_log_sink.cpp"}) {
    const std::string text = testing::ReadFile(kSource / writer);
    EXPECT_FALSE(text.empty()) << writer;
    LiteralTags(text, tags);
  }
  return tags;
}

TEST(ManPageTest, ExplainsEveryTagTheMonitorWrites) {
  const std::string page = ManPage();
  const std::set<std::string> tags = MonitorTags();
  for (const char* known :
       {"alert", "question", "answer", "progress", "log", "row", "debug", "ERR", "srv"}) {
    EXPECT_TRUE(tags.count(known)) << known;  // the scan finds what it looks for
  }
  for (const std::string& tag : tags) EXPECT_TRUE(Names(page, "[" + tag + "]")) << tag;
}

}  // namespace
}  // namespace tovi
