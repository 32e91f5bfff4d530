#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace tovi {
namespace {

ino_t Inode(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(UpdateWholeFileTest, WritesOnlyWhatChangedAndCreatesWhatIsMissing) {
  testing::TempDir dir;
  const auto file = dir / "settings.ini";
  ASSERT_TRUE(UpdateWholeFile(file, ""));  // a missing file is created, even empty
  EXPECT_TRUE(std::filesystem::exists(file));

  ASSERT_TRUE(UpdateWholeFile(file, "a=1\r\n"));
  const ino_t written = Inode(file);
  ASSERT_TRUE(UpdateWholeFile(file, "a=1\r\n"));
  EXPECT_EQ(Inode(file), written);  // the same content leaves the file alone
  ASSERT_TRUE(UpdateWholeFile(file, "a=2\r\n"));
  EXPECT_NE(Inode(file), written);  // replaced as a whole, never edited in place
  EXPECT_EQ(testing::ReadFile(file), "a=2\r\n");
}

}  // namespace
}  // namespace tovi
