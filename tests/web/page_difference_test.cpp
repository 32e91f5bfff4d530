// Page copies and the difference step, on copies in a temporary "Web" folder.

#include "web/page_difference.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "text/code_page.h"
#include "text/sjis.h"

namespace tovi::web {
namespace {

using tovi::testing::TempDir;

// Checks how an address becomes the file name of a page copy, how lines of an old page are taken
// out of a new one, and how both results serve a visit. Page text is converted to Shift_JIS before
// it goes in and back to UTF-8 for comparison. Visits within one fixture test share a copy file
// and a switch, so each result depends on the visits before it.
TEST(PageCopyNameTest, FollowsTheAddressRule) {
  EXPECT_EQ(PageCopyName("HTTP://www.a.jp/dir/p.cgi?x=1"), "www.a.jp-sra-dir-sra-p.cgi-que-x=1");
  EXPECT_EQ(PageCopyName("https://a.jp:8080/"), "https:-sra--sra-a.jp:8080-sra-");
  const std::string long_a = "http://h/" + std::string(200, 'a');
  const std::string long_b = "http://h/" + std::string(150, 'a') + "b";
  EXPECT_EQ(PageCopyName(long_a), PageCopyName(long_b));
  EXPECT_EQ(PageCopyName(long_a).size(), 100u);
}

TEST(PageCopyNameTest, NamesThatAreNoPlainFileBecomeHex) {
  EXPECT_EQ(PageCopyName("http://.."), "%2e2e");
  EXPECT_EQ(PageCopyName("http://."), "%2e");
  EXPECT_EQ(PageCopyName("http://"), "%");
  EXPECT_EQ(PageCopyName(std::string("a\0b", 3)), "%610062");
  // A "/" behind a stray lead byte is no trail byte and must not survive as a separator.
  EXPECT_EQ(PageCopyName("h\x83/../x"), "%68832f2e2e2d7372612d78");
  // A name that itself looks like a hex form keeps its own copy.
  EXPECT_EQ(PageCopyName("%2e"), "%253265");
  EXPECT_NE(PageCopyName("%2e"), PageCopyName(".."));
  for (const char* address : {"http://../../etc", "../x", "http://h/../../y"}) {
    EXPECT_EQ(PageCopyName(address).find('/'), std::string::npos) << address;
  }
}

std::vector<std::string> Lines(std::initializer_list<const char*> utf8) {
  std::vector<std::string> lines;
  for (const char* line : utf8) lines.push_back(Utf8ToSjis(line));
  return lines;
}

TEST(NewLinesOnlyTest, RemovesEachOldLineOnce) {
  // Lines match without regard to case, and each old line uses up one new line. "A" and "a" remove
  // the first two "a" lines and "b" removes "B", so "new" and the third "a" remain.
  const auto result =
      NewLinesOnly(Lines({"a", "B", "a", "new", "a"}), Lines({"A", "b", "a"}), {true, true});
  EXPECT_EQ(result, Lines({"new", "a"}));
}

TEST(NewLinesOnlyTest, FormLinesStayWhenExcluded) {
  const auto new_lines = Lines({"⊂A:入力⊃", "changed", "⊂A:入力⊃"});
  const auto old_lines = Lines({"⊂A:入力⊃", "old", "⊂A:入力⊃"});
  // The second flag keeps form lines out of the comparison, so both stay although the old page has
  // them too. With it off they cancel out like other lines.
  EXPECT_EQ(NewLinesOnly(new_lines, old_lines, {true, true}), new_lines);
  EXPECT_EQ(NewLinesOnly(new_lines, old_lines, {true, false}), Lines({"changed"}));
}

class PageDifferenceTest : public ::testing::Test {
 protected:
  DifferenceResult Visit(const char* utf8, DifferenceOptions options = {}) {
    return PageDifference(dir / "copy", Utf8ToSjis(utf8), diff_switch, options);
  }
  std::string Copy() const { return SjisToUtf8(tovi::testing::ReadFile(dir / "copy")); }

  TempDir dir;
  bool diff_switch = true;
};

TEST_F(PageDifferenceTest, FirstVisitDeliversAllAndStoresTheCopy) {
  EXPECT_EQ(SjisToUtf8(Visit("one\ntwo\n").text), "one\r\ntwo\r\n");
  EXPECT_EQ(Copy(), "one\r\ntwo\r\n");
}

TEST_F(PageDifferenceTest, UnchangedPageGivesTheNoChangeText) {
  Visit("one\ntwo");
  EXPECT_EQ(Visit("ONE\ntwo").text, NoChangeText());
  // With the first flag off the whole page is delivered, even though a matching copy exists.
  EXPECT_EQ(SjisToUtf8(Visit("one\ntwo", {false, true}).text), "one\r\ntwo\r\n");
}

TEST_F(PageDifferenceTest, AGainedLineIsDeliveredAlone) {
  Visit("one\ntwo");
  EXPECT_EQ(SjisToUtf8(Visit("one\n新しい行\ntwo").text), "新しい行\r\n");
  // The copy holds the whole page, not the difference.
  EXPECT_EQ(Copy(), "one\r\n新しい行\r\ntwo\r\n");
}

TEST_F(PageDifferenceTest, ClearedSwitchIgnoresTheCopyOnce) {
  Visit("one");
  diff_switch = false;
  EXPECT_EQ(SjisToUtf8(Visit("one\ntwo").text), "one\r\ntwo\r\n");
  EXPECT_TRUE(diff_switch);
  // The visit with the cleared switch still stored its page, so only "three" is new here.
  EXPECT_EQ(SjisToUtf8(Visit("one\ntwo\nthree").text), "three\r\n");
}

TEST_F(PageDifferenceTest, SwitchStaysClearedWithoutACopy) {
  diff_switch = false;
  Visit("one");
  // The switch is set again only when there was a copy to ignore; a first visit leaves it as it
  // was.
  EXPECT_FALSE(diff_switch);
}

TEST_F(PageDifferenceTest, EmptyPageGivesTheNoChangeText) {
  EXPECT_EQ(Visit("").text, NoChangeText());
}

}  // namespace
}  // namespace tovi::web
