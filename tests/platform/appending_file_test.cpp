#include "platform/appending_file.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace tovi {
namespace {

// Every line is in the file as soon as its append returns, for a reader of the path, though
// the file stays open in between.
TEST(AppendingFileTest, EachLineIsInTheFileWhenItsAppendReturns) {
  testing::TempDir dir;
  AppendingFile file(dir / "Delivery.txt");
  ASSERT_TRUE(file.Append("a\n"));
  EXPECT_EQ(testing::ReadFile(dir / "Delivery.txt"), "a\n");
  ASSERT_TRUE(file.Append("b\n"));
  EXPECT_EQ(testing::ReadFile(dir / "Delivery.txt"), "a\nb\n");
}

// Whoever replaces the file (a rewrite by rename, a person's editor) or removes it, the next
// line goes to the file the path names then, not to the one that is gone.
TEST(AppendingFileTest, AFileReplacedOrRemovedBetweenAppendsIsOpenedAgain) {
  testing::TempDir dir;
  const auto path = dir / "Delivery.txt";
  AppendingFile file(path);
  ASSERT_TRUE(file.Append("old\n"));
  ASSERT_TRUE(WriteWholeFile(path, "tidied\n"));  // renamed over the open file
  ASSERT_TRUE(file.Append("after the rewrite\n"));
  EXPECT_EQ(testing::ReadFile(path), "tidied\nafter the rewrite\n");
  std::filesystem::remove(path);
  ASSERT_TRUE(file.Append("after the removal\n"));
  EXPECT_EQ(testing::ReadFile(path), "after the removal\n");
}

TEST(AppendingFileTest, AFileThatCannotBeCreatedFailsEveryAppendUntilItCan) {
  testing::TempDir dir;
  AppendingFile file(dir / "missing" / "Delivery.txt");
  EXPECT_FALSE(file.Append("a\n"));
  std::filesystem::create_directories(dir / "missing");
  ASSERT_TRUE(file.Append("b\n"));
  EXPECT_EQ(testing::ReadFile(dir / "missing" / "Delivery.txt"), "b\n");
}

TEST(AppendingFileTest, AMovedObjectGoesOnAppendingToTheSameFile) {
  testing::TempDir dir;
  AppendingFile first(dir / "Delivery.txt");
  ASSERT_TRUE(first.Append("a\n"));
  AppendingFile second = std::move(first);
  ASSERT_TRUE(second.Append("b\n"));
  EXPECT_EQ(testing::ReadFile(dir / "Delivery.txt"), "a\nb\n");
}

}  // namespace
}  // namespace tovi
