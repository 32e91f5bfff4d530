/*
 * Checks a lock file that one holder at a time can own. TryAcquire gives an owning pointer or
 * null, and the lock lasts as long as that pointer, so the tests keep the first one alive while
 * they try a second. The optional error string tells the two kinds of null apart: it is empty when
 * another holder has the lock and gives the path and the system's reason when the file cannot be
 * used.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace tovi {
namespace {

TEST(InstanceLockTest, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  testing::TempDir dir;
  auto first = InstanceLock::TryAcquire(dir / "lock");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(InstanceLock::TryAcquire(dir / "lock"), nullptr);
  first.reset();
  EXPECT_NE(InstanceLock::TryAcquire(dir / "lock"), nullptr);
}

TEST(InstanceLockTest, UnwritableFolderGivesNoLock) {
  EXPECT_EQ(InstanceLock::TryAcquire("/nonexistent-folder/lock"), nullptr);
}

TEST(InstanceLockTest, ALockHeldElsewhereSaysNothingAndOneThatCannotBeTakenSaysWhy) {
  testing::TempDir dir;
  // Starts filled so that the check after the first call shows that success clears it.
  std::string error = "stale";
  auto first = InstanceLock::TryAcquire(dir / "lock", &error);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(error, "");
  EXPECT_EQ(InstanceLock::TryAcquire(dir / "lock", &error), nullptr);
  EXPECT_EQ(error, "");  // another holder: the program is running

  // A folder cannot be opened for writing whatever the user's rights, so this failure does not
  // depend on permissions.
  std::filesystem::create_directories(dir / "folder-lock");
  EXPECT_EQ(InstanceLock::TryAcquire(dir / "folder-lock", &error), nullptr);
  EXPECT_EQ(error,
            "cannot use the lock file " + (dir / "folder-lock").string() + ": Is a directory");
  EXPECT_EQ(InstanceLock::TryAcquire("/nonexistent-folder/lock", &error), nullptr);
  EXPECT_EQ(error, "cannot use the lock file /nonexistent-folder/lock: No such file or directory");
}

}  // namespace
}  // namespace tovi
