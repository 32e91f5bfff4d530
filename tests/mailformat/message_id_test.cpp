// Message-Ids: well formed, at the given domain, and never the same twice.

#include "mailformat/message_id.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace tovi {
namespace {

TEST(MessageIdTest, IsTheTimeAndRandomBitsAtTheDomain) {
  const auto when = std::chrono::system_clock::time_point(std::chrono::microseconds(0x5f5e100));
  const std::string id = MessageId(when, "example.jp");
  EXPECT_TRUE(std::regex_match(id, std::regex("<5f5e100\\.[0-9a-f]{16}@example\\.jp>"))) << id;
}

TEST(MessageIdTest, NeverRepeatsWithinOneMicrosecond) {
  const auto when = std::chrono::system_clock::now();
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i) ids.insert(MessageId(when, "example.jp"));
  EXPECT_EQ(ids.size(), 1000u);
}

}  // namespace
}  // namespace tovi
