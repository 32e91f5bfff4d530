/*
 * These tests feed lists of lines to the parser that separates update instructions from ordinary
 * settings, and compare both halves: what was extracted and which lines remain. A separate test
 * covers the check that decides whether a script name is a plain file name.
 */
#include "settings/update_instructions.h"

#include <gtest/gtest.h>

#include "text/sjis_literal.h"

namespace tovi {
namespace {

using Lines = std::vector<std::string>;

// [UPDATE] and [ExtAdd] run to their END, and what comes before <NewContChar> is ignored.
// [UpdaterDir] has no END and takes exactly one line, so 3=z after it stays with the settings.
TEST(UpdateInstructionsTest, TakesEachSectionOutAndKeepsTheRest) {
  UpdateInstructions parsed = ParseUpdateInstructions(
      {"[A]", "1=x", "[UPDATE]", "NEWS.KPX", "MAIL.KPX", "END", "[ExtAdd]", "junk", "<NewContChar>",
       "@@", "%%", "END", "2=y", "[UpdaterDir]", "/tmp/upd/", "3=z"});
  EXPECT_TRUE(parsed.has_update);
  EXPECT_EQ(parsed.script_names, (Lines{"NEWS.KPX", "MAIL.KPX"}));
  EXPECT_TRUE(parsed.new_repeated_marked);
  EXPECT_EQ(parsed.new_repeated, (Lines{"@@", "%%"}));
  EXPECT_EQ(parsed.updater_dir, "/tmp/upd/");
  EXPECT_EQ(parsed.remaining_lines, (Lines{"[A]", "1=x", "2=y", "3=z"}));
  EXPECT_TRUE(parsed.changed);
}

TEST(UpdateInstructionsTest, SpecialCases) {
  // [UpdaterDir] on the first line is left alone.
  UpdateInstructions first = ParseUpdateInstructions({"[UpdaterDir]", "/tmp/upd/", "[A]"});
  EXPECT_FALSE(first.updater_dir);
  EXPECT_FALSE(first.changed);
  EXPECT_EQ(first.remaining_lines.size(), 3u);
  // [ExtAdd] without <NewContChar> is removed and adds nothing.
  UpdateInstructions plain = ParseUpdateInstructions({"[ExtAdd]", "@@", "END", "[A]"});
  EXPECT_FALSE(plain.new_repeated_marked);
  EXPECT_EQ(plain.remaining_lines, (Lines{"[A]"}));
  // A section without END stops at the next section head: the settings after it stay.
  UpdateInstructions open = ParseUpdateInstructions({"[UPDATE]", "X.KPX", "[A]", "1=x"});
  EXPECT_EQ(open.script_names, (Lines{"X.KPX"}));
  EXPECT_EQ(open.remaining_lines, (Lines{"[A]", "1=x"}));
  // Heads compare exactly.
  EXPECT_FALSE(ParseUpdateInstructions({"[update]", "X.KPX", "END"}).has_update);
}

// Separators of both kinds are refused, and so are two dots in a row even inside a name, as in
// a..b.
TEST(UpdateInstructionsTest, OnlyPlainFileNamesAreAccepted) {
  for (const std::string& good :
       std::vector<std::string>{"NEWS.KPX", Sjis("表示.KPX"), "a b.KPX"}) {
    EXPECT_TRUE(IsPlainFileName(good)) << good;
  }
  for (const std::string& bad : std::vector<std::string>{
           "", ".", "..", "../x.KPX", "a/b.KPX", "a\\b.KPX", "a..b", std::string("a\0b", 3)}) {
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  }
}

}  // namespace
}  // namespace tovi
