/*
 * Feeds a DebugOutput and checks its two outlets: the on_line callback gets each line as it is
 * added, while lines() holds only a bounded tail until Clear empties it.
 */
#include "host/debug_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovi {
namespace {

TEST(DebugOutputTest, KeepsTheLatestLinesAndEchoesEveryOne) {
  DebugOutput debug;
  std::size_t echoed = 0;
  std::string last_echoed;
  debug.on_line = [&](const std::string& line) {
    ++echoed;
    last_echoed = line;
  };
  const std::size_t total = DebugOutput::kKeptLines * 3 + 7;
  for (std::size_t i = 0; i < total; ++i) debug.Add(std::to_string(i));

  EXPECT_EQ(echoed, total);
  EXPECT_EQ(last_echoed, std::to_string(total - 1));
  const std::vector<std::string>& kept = debug.lines();
  ASSERT_GE(kept.size(), DebugOutput::kKeptLines);
  // The slack of a quarter lets old lines go in batches rather than at each Add.
  EXPECT_LE(kept.size(), DebugOutput::kKeptLines + DebugOutput::kKeptLines / 4);
  // Oldest first, none missing at the end.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // With a total of 307 and 107 lines kept, kept[0] must be "200" and kept[106] "306".
    EXPECT_EQ(kept[i], std::to_string(total - kept.size() + i)) << i;
  }
}

TEST(DebugOutputTest, SplitsTextIntoLinesAndKeepsAnEmptyOne) {
  DebugOutput debug;
  debug.Add("one\r\ntwo");
  debug.Add("");
  EXPECT_EQ(debug.lines(), (std::vector<std::string>{"one", "two", ""}));
  debug.Clear();
  EXPECT_TRUE(debug.lines().empty());
}

}  // namespace
}  // namespace tovi
