#include "settings/list_control_data.h"

#include <gtest/gtest.h>

#include "text/sjis.h"

namespace tovi {
namespace {

ListControlData TwoRows() {
  ListControlData data;
  data.column_widths = {120, 60, 200};
  data.check_boxes = true;
  data.rows = {{"NEWS", true, {"a\r\nb", "x\ry\nz"}}, {"MAIL", false, {"", "last"}}};
  return data;
}

TEST(ListFileTest, RowsWithLineBreaksSurviveAWriteAndARead) {
  const ListFileLayout layout{.check_state_lines = true};
  std::vector<std::string> lines = EncodeListFile(TwoRows(), layout);
  EXPECT_EQ(lines[0], kListFileMarker);
  EXPECT_EQ(lines[8], "-1");  // the first row's check state follows its caption
  EXPECT_EQ(lines[9], "a%%CR%%%%LF%%b");
  // Through the file form, as the store writes and reads it.
  DecodedListFile decoded = DecodeListFile(SplitLines(JoinLines(lines)), layout);
  EXPECT_TRUE(decoded.had_marker);
  EXPECT_TRUE(decoded.complete);
  EXPECT_EQ(decoded.data, TwoRows());
}

TEST(ListFileTest, OldDeletionListWithoutMarkerStartsWithTheColumnCount) {
  const std::vector<std::string> old = {"2", "0", "100", "abc", "1", "spam", "subject"};
  DecodedListFile decoded = DecodeListFile(old, {.accept_without_marker = true});
  EXPECT_FALSE(decoded.had_marker);
  ASSERT_EQ(decoded.data.rows.size(), 1u);
  EXPECT_EQ(decoded.data.column_widths, (std::vector<int>{100, 30}));  // "abc" reads as 30
  EXPECT_EQ(decoded.data.rows[0].caption, "spam");
  EXPECT_EQ(decoded.data.rows[0].texts, (std::vector<std::string>{"subject"}));
  // The registration list without marker is not read at all.
  EXPECT_TRUE(DecodeListFile(old, {.check_state_lines = true}).data.rows.empty());
}

TEST(ListFileTest, DamagedFilesKeepEveryWholeRow) {
  std::vector<std::string> lines = EncodeListFile(TwoRows(), {.check_state_lines = true});
  lines.resize(lines.size() - 1);  // the last row loses its last column
  DecodedListFile cut = DecodeListFile(lines, {.check_state_lines = true});
  EXPECT_FALSE(cut.complete);
  ASSERT_EQ(cut.data.rows.size(), 1u);
  EXPECT_EQ(cut.data.rows[0].caption, "NEWS");

  for (auto bad : std::vector<std::vector<std::string>>{
           {kListFileMarker}, {kListFileMarker, "x"}, {kListFileMarker, "1", "0", "5", "many"}}) {
    DecodedListFile decoded = DecodeListFile(bad, {});
    EXPECT_FALSE(decoded.complete);
    EXPECT_TRUE(decoded.data.rows.empty());
  }
}

}  // namespace
}  // namespace tovi
