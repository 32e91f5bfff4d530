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

}  // namespace
}  // namespace tovi
