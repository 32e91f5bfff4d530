// The program's stop as every transfer sees it: from the moment the grace has passed, and
// never later than the first stop asked for.

#include "platform/transfer_limits.h"

#include <gtest/gtest.h>

namespace tovi {
namespace {

class TransferLimitsTest : public ::testing::Test {
 protected:
  void TearDown() override { ResumeTransfers(); }
};

TEST_F(TransferLimitsTest, TransfersRunUntilTheGraceAfterAStopHasPassed) {
  EXPECT_FALSE(TransfersCancelled());
  CancelTransfersAfter(std::chrono::hours(1));
  EXPECT_FALSE(TransfersCancelled());
  CancelTransfersAfter(std::chrono::milliseconds(0));
  EXPECT_TRUE(TransfersCancelled());
  ResumeTransfers();
  EXPECT_FALSE(TransfersCancelled());
}

TEST_F(TransferLimitsTest, ASecondStopNeverLengthensTheGrace) {
  CancelTransfersAfter(std::chrono::milliseconds(0));
  CancelTransfersAfter(std::chrono::hours(1));
  EXPECT_TRUE(TransfersCancelled());
}

}  // namespace
}  // namespace tovi
