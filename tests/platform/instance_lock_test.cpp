#include "platform/instance_lock.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tovi
