/*
 * Runs one relay pass on a new folder, with local folders in place of mail servers, and then
 * checks in a second process that the delivered scripts are registered.
 */
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace tovi {
namespace {

class FirstRunTest : public ::testing::Test, public testing::CliFixture {};

TEST_F(FirstRunTest, TheFirstRelayStartRegistersTheDeliveredScripts) {
  std::filesystem::create_directories(dir / "mailbox");
  auto run = Tovi({"run", "--once", "--mailbox", (dir / "mailbox").string(), "--outbox",
                   (dir / "outbox").string()});
  EXPECT_NE(run.err.find("KPX(フィルター用言語)をセットアップしました"), std::string::npos);
  auto listed = Tovi({"scripts", "list"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  for (const char* name : {"CutSignature", "MenuEcho", "RelayReport"}) {
    // The tabs on both sides make the name match a whole column and not a part of a longer name.
    EXPECT_NE(listed.out.find(std::string("\t") + name + "\t"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace tovi
