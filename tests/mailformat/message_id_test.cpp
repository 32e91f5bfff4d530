// Message-Ids: well formed, at the given domain, and never the same twice.

#include "mailformat/message_id.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace tovi {
namespace {

TEST(MessageIdTest, IsTheTimeAndRandomBitsAtTheDomain) {
  // 0x5f5e100 is 100,000,000 microseconds, 100 seconds after the epoch, so the seven digits before
  // the dot are known in advance.
  const auto when = std::chrono::system_clock::time_point(std::chrono::microseconds(0x5f5e100));
  const std::string id = MessageId(when, "example.jp");
  ASSERT_EQ(id.size(), std::string("<5f5e100.0123456789abcdef@example.jp>").size()) << id;
  EXPECT_TRUE(id.starts_with("<5f5e100.")) << id;
  EXPECT_TRUE(id.ends_with("@example.jp>")) << id;
  // "<5f5e100." takes nine characters, so the random digits start at index 9.
  const std::string bits = id.substr(9, 16);
  EXPECT_EQ(bits.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
}

TEST(MessageIdTest, NeverRepeatsWithinOneMicrosecond) {
  const auto when = std::chrono::system_clock::now();
  std::set<std::string> ids;
  // All the ids share one time and domain, so only the random bits can keep them apart in the set.
  for (int i = 0; i < 1000; ++i) ids.insert(MessageId(when, "example.jp"));
  EXPECT_EQ(ids.size(), 1000u);
  // Random bits that start with zeros are padded: among a thousand, some do.
  for (const std::string& id : ids) EXPECT_EQ(id.size(), ids.begin()->size()) << id;
}

TEST(MessageIdTest, WritesTheTimeInHexadecimalWithoutPadding) {
  using std::chrono::microseconds;
  using std::chrono::system_clock;
  // A time before the epoch comes out as its 64-bit two's complement pattern: -1 is sixteen f
  // digits, with no minus sign.
  const std::pair<long long, const char*> cases[] = {
      {0, "<0."}, {0xF, "<f."}, {0x10, "<10."}, {-1, "<ffffffffffffffff."}};
  for (const auto& [micros, start] : cases) {
    const std::string id = MessageId(system_clock::time_point(microseconds(micros)), "d");
    EXPECT_TRUE(id.starts_with(start)) << id;
    // Sixteen random digits and the three characters of "@d>" follow the dot.
    EXPECT_EQ(id.size(), std::string(start).size() + 16 + 3) << id;
  }
}

}  // namespace
}  // namespace tovi
