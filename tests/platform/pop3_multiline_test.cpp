// The body of a POP3 multi-line answer taken from the bytes as they come: stuffed dots, the
// closing line and the next answer behind it, in every split of the bytes; the two limits.

#include "platform/pop3_multiline.h"

#include <gtest/gtest.h>

#include <string>

namespace tovi {
namespace {

struct Decoded {
  std::string body;
  std::size_t taken = 0;  // bytes of the answer taken in all
  bool complete = false;
};

// Hands `answer` over in pieces of `piece` bytes, each time with what was left untaken before,
// as the dialogue does with the bytes the connection brought.
Decoded Decode(std::string_view answer, std::size_t piece, std::size_t limit = 0,
               std::size_t give_up_after = 0) {
  Decoded decoded;
  Pop3MultiLine lines(decoded.body, limit, give_up_after);
  std::size_t arrived = 0;
  while (!lines.complete() && !lines.gave_up() && arrived < answer.size()) {
    arrived = std::min(answer.size(), arrived + piece);
    decoded.taken += lines.Take(answer.substr(decoded.taken, arrived - decoded.taken));
  }
  decoded.complete = lines.complete();
  return decoded;
}

struct Case {
  const char* sent;      // the answer's lines after its +OK, and what follows them
  const char* body;      // the body taken from it
  std::size_t leftover;  // bytes after the closing line, not taken
};

TEST(Pop3MultiLineTest, TakesOffStuffedDotsAndStopsAtTheClosingLineHoweverTheBytesArrive) {
  const Case cases[] = {
      {".\r\n", "", 0},
      {"a\r\n.\r\n", "a\r\n", 0},
      {"..\r\n.\r\n", ".\r\n", 0},
      {"...\r\n.\r\n", "..\r\n", 0},
      {"..x\r\n.y\r\n.\r\n", ".x\r\ny\r\n", 0},
      {"a.\r\n.b.\r\n\r\n..\r\n.\r\n", "a.\r\nb.\r\n\r\n.\r\n", 0},
      {".\r\n+OK next\r\n", "", 10},
      {"a\r\n.\r\n.\r\n", "a\r\n", 3},
      {"x.\r\ny\r\n.\r\n-ERR\r\n", "x.\r\ny\r\n", 6},
      {"no break before the end\r\n.\r\n", "no break before the end\r\n", 0},
      {".\rx\r\n.\r\n", "\rx\r\n", 0},
  };
  for (const Case& c : cases) {
    const std::string sent = c.sent;
    for (std::size_t piece = 1; piece <= sent.size(); ++piece) {
      const Decoded decoded = Decode(sent, piece);
      EXPECT_TRUE(decoded.complete) << c.sent << " in pieces of " << piece;
      EXPECT_EQ(decoded.body, c.body) << c.sent << " in pieces of " << piece;
      EXPECT_EQ(sent.size() - decoded.taken, c.leftover) << c.sent << " in pieces of " << piece;
    }
  }
}

TEST(Pop3MultiLineTest, WithoutTheClosingLineTheAnswerIsNotComplete) {
  for (const char* sent : {"", "a\r\n", "a\r\n.", "a\r\n.\r", "a\r\n..\r\n", "a.\r\n"}) {
    const Decoded decoded = Decode(sent, 1);
    EXPECT_FALSE(decoded.complete) << sent;
  }
}

TEST(Pop3MultiLineTest, KeepsUpToTheLimitAndGivesUpPastTheSecondOne) {
  std::string body;
  Pop3MultiLine lines(body, 10, 20);
  EXPECT_EQ(lines.Take("0123456789\r\n"), 12u);
  EXPECT_TRUE(lines.cut());
  EXPECT_FALSE(lines.gave_up());
  EXPECT_EQ(body, "0123456789");
  EXPECT_EQ(lines.Take("abcdefghij\r\n.\r\n"), 12u);
  EXPECT_TRUE(lines.gave_up());
  EXPECT_FALSE(lines.complete());
  EXPECT_EQ(lines.received(), 24u);

  // Within the second limit, a body over the first is complete and cut.
  const Decoded cut = Decode("0123456789ab\r\n.\r\n", 5, 10, 20);
  EXPECT_TRUE(cut.complete);
  EXPECT_EQ(cut.body, "0123456789");
  // Exactly at the limit nothing is cut.
  std::string exact;
  Pop3MultiLine at_limit(exact, 10, 12);
  at_limit.Take("01234567\r\n.\r\n");
  EXPECT_TRUE(at_limit.complete());
  EXPECT_FALSE(at_limit.cut());
  EXPECT_EQ(exact, "01234567\r\n");
}

}  // namespace
}  // namespace tovi
