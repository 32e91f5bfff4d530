// The template and the sample scripts the program is delivered with run as their descriptions
// say, on the host library, from the very files that are embedded into the program.

#include <gtest/gtest.h>

#include <filesystem>

#include "host_fixture.h"

namespace tovi {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ScriptLines(const fs::path& path) {
  return SplitLines(testing::ReadFile(path));
}

fs::path Delivered(const std::string& name) { return fs::path(TOVI_DELIVERED_SCRIPTS) / name; }

// A registration run must end without an error and leave a title and a category in the context,
// whatever the script does in an ordinary run.
TEST(DeliveredScripts, EveryOneRegistersCleanly) {
  std::vector<fs::path> files{fs::path(TOVI_DELIVERED_SCRIPTS).parent_path() / "Template.Txt"};
  for (const auto& entry : fs::directory_iterator(TOVI_DELIVERED_SCRIPTS)) {
    files.push_back(entry.path());
  }
  // The template plus at least three scripts; a wrong or empty folder would otherwise let the loop
  // pass with next to nothing checked.
  ASSERT_GE(files.size(), 4u);
  for (const fs::path& file : files) {
    // A new fixture for each file, so that a title or category set by one script cannot satisfy
    // the checks of the next.
    testing::HostFixture f;
    f.context.registration_run = true;
    f.context.navigation_suppressed = true;
    EXPECT_EQ(f.Run(ScriptLines(file)), "(no error)") << file;
    EXPECT_FALSE(f.context.title.empty()) << file;
    EXPECT_FALSE(f.context.category.empty()) << file;
  }
}

TEST(DeliveredScripts, CutSignatureRemovesTheSignatureOnly) {
  testing::HostFixture f;
  // Only the line "-- ", with its trailing blank, starts the signature; the dashes inside the
  // second line must not. Everything from the mark to the end goes, the mark included.
  f.SetDocument({"Hello", "text -- with dashes", "-- ", "Name", "Address"});
  EXPECT_EQ(f.Run(ScriptLines(Delivered("CutSignature.KPX"))), "(no error)");
  EXPECT_EQ(f.DocumentUtf8(), (std::vector<std::string>{"Hello", "text -- with dashes"}));
}

TEST(DeliveredScripts, MenuEchoAnswersItsMenuCommand) {
  testing::HostFixture f;
  f.tovi->current().switches.menu_command = "ECHO";
  // The option is handed over as one Shift-JIS string; the script itself splits it at the blank
  // into the two words it numbers and counts below.
  f.tovi->current().switches.menu_option = Utf8ToSjis("天気 東京");
  f.SetDocument({"ECHO 天気 東京"});
  EXPECT_EQ(f.Run(ScriptLines(Delivered("MenuEcho.KPX"))), "(no error)");
  EXPECT_EQ(f.DocumentUtf8(), (std::vector<std::string>{"1: 天気", "2: 東京", "語数: 2"}));

  testing::HostFixture other;
  // A command word that belongs to another script must leave the Document as it was.
  other.tovi->current().switches.menu_command = "NEWS";
  other.SetDocument({"untouched"});
  EXPECT_EQ(other.Run(ScriptLines(Delivered("MenuEcho.KPX"))), "(no error)");
  EXPECT_EQ(other.DocumentUtf8(), std::vector<std::string>{"untouched"});
}

TEST(DeliveredScripts, RelayReportAnswersItsMenuCommandWithTheCounters) {
  testing::HostFixture f;
  // Two different counts, so that a report which swaps received and sent fails.
  f.tovi->state().mail_count_recv = 3;
  f.tovi->state().mail_count_send = 5;
  f.tovi->current().switches.menu_command = "REPORT";
  f.SetDocument({"REPORT"});
  EXPECT_EQ(f.Run(ScriptLines(Delivered("RelayReport.KPX"))), "(no error)");
  EXPECT_FALSE(f.tovi->current().switches.detail_flag);
  // The report replaces the command line in the Document. The uptime is all zeros because the
  // fixture runs on virtual time, which nothing here moves forward.
  EXPECT_EQ(f.DocumentUtf8(), (std::vector<std::string>{"稼働時間: 0日0時間0分", "受信: 3",
                                                        "送信: 5", "強制削除: 0"}));

  testing::HostFixture mail;  // an ordinary mail passes untouched
  mail.SetDocument({"untouched"});
  EXPECT_EQ(mail.Run(ScriptLines(Delivered("RelayReport.KPX"))), "(no error)");
  EXPECT_EQ(mail.DocumentUtf8(), std::vector<std::string>{"untouched"});
}

TEST(DeliveredScripts, TheTemplateTrimsMailOfItsSenderOnly) {
  const auto lines = ScriptLines(fs::path(TOVI_DELIVERED_SCRIPTS).parent_path() / "Template.Txt");
  testing::HostFixture f;
  f.tovi->current().mail.sender_address = "a@example.jp";
  // Blanks on both sides, so that trimming at either end shows in the result. The second run keeps
  // its blanks because its sender address differs.
  f.SetDocument({"  a  ", "b "});
  EXPECT_EQ(f.Run(lines), "(no error)");
  EXPECT_EQ(f.DocumentUtf8(), (std::vector<std::string>{"a", "b"}));
  testing::HostFixture other;
  other.tovi->current().mail.sender_address = "a@other.jp";
  other.SetDocument({"  a  "});
  EXPECT_EQ(other.Run(lines), "(no error)");
  EXPECT_EQ(other.DocumentUtf8(), std::vector<std::string>{"  a  "});
}

}  // namespace
}  // namespace tovi
