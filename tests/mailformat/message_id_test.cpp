// Message-Ids: well formed, at the given domain, and never the same twice.

#include "mailformat/message_id.h"

#include <gtest/gtest.h>

#include <set>

namespace tovi {
namespace {

TEST(MessageIdTest, IsTheTimeAndRandomBitsAtTheDomain) {
  const auto when = std::chrono::system_clock::time_point(std::chrono::microseconds(0x5f5e100));
  const std::string id = MessageId(when, "example.jp");
  ASSERT_EQ(id.size(), std::string("<5f5e100.0123456789abcdef@example.jp>").size()) << id;
  EXPECT_TRUE(id.starts_with("<5f5e100.")) << id;
  EXPECT_TRUE(id.ends_with("@example.jp>")) << id;
  const std::string bits = id.substr(9, 16);
  EXPECT_EQ(bits.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
}

TEST(MessageIdTest, NeverRepeatsWithinOneMicrosecond) {
  const auto when = std::chrono::system_clock::now();
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i) ids.insert(MessageId(when, "example.jp"));
  EXPECT_EQ(ids.size(), 1000u);
}

}  // namespace
}  // namespace tovi
