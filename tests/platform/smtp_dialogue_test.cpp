#include "platform/smtp_dialogue.h"

#include <gtest/gtest.h>

namespace tovi {
namespace {

TEST(DotStuffedTest, DoublesLeadingDotsAndEndsTheData) {
  const struct {
    std::string_view message;
    std::string_view sent;
  } kCases[] = {
      {"", ".\r\n"},
      {".", "..\r\n.\r\n"},
      {"a.b\r\n", "a.b\r\n.\r\n"},
      {".\r\n..\r\n.x", "..\r\n...\r\n..x\r\n.\r\n"},
      {"line\r\n.", "line\r\n..\r\n.\r\n"},
      {"\n.\n\n.", "\n..\n\n..\r\n.\r\n"},  // bare line feeds end lines too
      {"no end", "no end\r\n.\r\n"},
      {"a\r\n\r\n", "a\r\n\r\n.\r\n"},
      {"x.\r\n .y", "x.\r\n .y\r\n.\r\n"},
  };
  for (const auto& c : kCases) EXPECT_EQ(DotStuffed(c.message), c.sent) << c.message;
}

// The chunk counts what follows it exactly, dots left as they are; a message is ended by a line
// break as it is with DATA.
TEST(LastChunkTest, CountsTheMessageAsItGoes) {
  const struct {
    std::string_view message;
    std::string_view sent;
  } kCases[] = {
      {"", "BDAT 0 LAST\r\n"},
      {".", "BDAT 3 LAST\r\n.\r\n"},
      {".\r\n..x\r\n", "BDAT 8 LAST\r\n.\r\n..x\r\n"},
      {"no end", "BDAT 8 LAST\r\nno end\r\n"},
      {"bare\n", "BDAT 5 LAST\r\nbare\n"},
  };
  for (const auto& c : kCases) EXPECT_EQ(LastChunk(c.message), c.sent) << c.message;
}

}  // namespace
}  // namespace tovi
