/*
 * Pins down how Shift_JIS text is cut into numbered pieces, and how the piece size and the piece
 * limit are read from text. The split tests hand options and a Pieces object to SplitText, then
 * read back the count, the pieces from 1 up and the flag for leftover text. A piece holds at most
 * piece_size - 1, in bytes or in J-PHONE cost, and the expected splits follow from that number.
 * Several tests split again into the same Pieces, so they also rely on each split replacing the
 * last.
 */
#include "text/splitter.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

// Leaves the other options at their defaults, so a size of 11 means pieces of at most 10 bytes.
SplitOptions Plain(int piece_size, int max_pieces) {
  return {.piece_size = piece_size, .max_pieces = max_pieces};
}

TEST(PieceSizeTest, JPhoneSizeLeavesRoomForTheAddress) {
  EXPECT_EQ(PieceSize({"351", false, false, 20}).size, 351);
  EXPECT_EQ(PieceSize({"abc", false, false, 20}).size, 50);
  // The address length counts only when the second field is set: 384 - 20 - 5 = 359. With the
  // third field unset 6 more go, which gives 353.
  EXPECT_EQ(PieceSize({"384", true, true, 20}).size, 384 - 20 - 5);
  EXPECT_EQ(PieceSize({"384", true, false, 20}).size, 384 - 20 - 5 - 6);
  // 20 - 20 - 5 - 6 is -11, so 10 is used instead and fell_back reports it. The two bare sizes
  // below mark the border: 3 stands, 2 does not.
  PieceSizeResult tiny = PieceSize({"20", true, false, 20});
  EXPECT_EQ(tiny.size, 10);
  EXPECT_TRUE(tiny.fell_back);
  EXPECT_FALSE(PieceSize({"3", false, false, 0}).fell_back);
  EXPECT_TRUE(PieceSize({"2", false, false, 0}).fell_back);
  EXPECT_EQ(MaxPiecesFromText("x"), 10);
  EXPECT_EQ(MaxPiecesFromText("4"), 4);
}

// The limit is 350 bytes and the letters leave one free. The character needs two, so it opens
// piece 2 and piece 1 stays a byte short.
TEST(SplitTextTest, PlainCountingMovesAStraddlingCharacterWhole) {
  std::string text(349, 'a');
  text += Sjis("漢");  // bytes 350 and 351
  text += std::string(10, 'b');
  Pieces pieces;
  SplitText(text, Plain(351, 10), pieces);
  ASSERT_EQ(pieces.PieceCount(), 2);
  EXPECT_EQ(pieces.piece(1), std::string(349, 'a'));
  EXPECT_EQ(pieces.piece(2), Sjis("漢") + std::string(10, 'b'));
  EXPECT_FALSE(pieces.cut_flag());
}

// 30 bytes fill three pieces of 10 exactly. One byte more has no fourth piece to go to, so it is
// left out and the flag is set.
TEST(SplitTextTest, CutFlagOnlyWhenTextIsLeftOver) {
  Pieces pieces;
  SplitText(std::string(30, 'x'), Plain(11, 3), pieces);
  EXPECT_EQ(pieces.PieceCount(), 3);
  EXPECT_FALSE(pieces.cut_flag());
  SplitText(std::string(31, 'x'), Plain(11, 3), pieces);
  EXPECT_EQ(pieces.PieceCount(), 3);
  EXPECT_EQ(pieces.piece(3), std::string(10, 'x'));
  EXPECT_TRUE(pieces.cut_flag());
}

TEST(SplitTextTest, EmptyTextClearsEveryEarlierPiece) {
  Pieces pieces;
  SplitText(std::string(30, 'x'), Plain(11, 3), pieces);
  SplitText("", Plain(11, 3), pieces);
  EXPECT_EQ(pieces.PieceCount(), 0);
  // Reads the slots themselves, since a count of 0 alone would not show a piece left over from the
  // split before.
  for (int k = 1; k <= kPieceSlots; ++k) EXPECT_TRUE(pieces.piece(k).empty());
}

TEST(SplitTextTest, ExtraPieceFirstLeavesSlotOneFree) {
  Pieces pieces;
  SplitOptions options = Plain(11, 3);
  options.leave_first_slot = true;
  SplitText(std::string(25, 'x'), options, pieces);
  EXPECT_TRUE(pieces.piece(1).empty());
  // The text fills slots 2 to 4 with 10, 10 and 5 bytes. The count includes the free slot, while
  // max_pieces limits only the pieces of text.
  EXPECT_EQ(pieces.PieceCount(), 4);
  EXPECT_EQ(pieces.piece(4), std::string(5, 'x'));
}

TEST(SplitTextTest, JPhoneCostCounting) {
  SplitOptions options{.piece_size = 11, .max_pieces = 10, .jphone_cost = true};  // L = 10
  Pieces pieces;
  SplitText("abc" + Sjis("あいう"), options, pieces);
  ASSERT_EQ(pieces.PieceCount(), 2);
  EXPECT_EQ(pieces.piece(1), "abc" + Sjis("あい"));  // 1+1+1+3+2+2 = 10
  EXPECT_EQ(pieces.piece(2), Sjis("う"));
  SplitText("ab" + Sjis("あいう"), options, pieces);
  ASSERT_EQ(pieces.PieceCount(), 2);
  EXPECT_EQ(pieces.piece(1), "ab" + Sjis("あい"));  // 9; "う" would make 11
  EXPECT_EQ(pieces.piece(2), Sjis("う"));
  // Back to single bytes costs 3 more.
  SplitText(Sjis("あ") + "abcdefgh", options, pieces);
  EXPECT_EQ(pieces.piece(1), Sjis("あ") + "ab");  // 5 + 4 + 1 = 10
  // A new piece starts in single-byte mode again, so these six letters cost 6 with no switch.
  EXPECT_EQ(pieces.piece(2), "cdefgh");
  SplitText(std::string(25, 'x'),
            SplitOptions{.piece_size = 11, .max_pieces = 2, .jphone_cost = true}, pieces);
  EXPECT_EQ(pieces.PieceCount(), 2);
  EXPECT_TRUE(pieces.cut_flag());
}

// A limit of 1 has no room for a double-byte character, and a loop that waited for room would
// never advance. Each piece therefore takes at least one character.
TEST(SplitTextTest, NeverHangsOrOverflows) {
  Pieces pieces;
  // A piece too small for a double-byte character still takes one.
  SplitText(Sjis("漢字"), Plain(2, 10), pieces);
  EXPECT_EQ(pieces.PieceCount(), 2);
  SplitText(Sjis("漢字"), SplitOptions{.piece_size = 2, .max_pieces = 10, .jphone_cost = true},
            pieces);
  EXPECT_EQ(pieces.PieceCount(), 2);
  // More pieces than slots: the maximum is kept within 50.
  SplitText(std::string(1000, 'x'), Plain(2, 500), pieces);
  EXPECT_EQ(pieces.PieceCount(), 50);
  EXPECT_TRUE(pieces.cut_flag());
  SplitOptions first = Plain(2, 50);
  first.leave_first_slot = true;
  SplitText(std::string(50, 'x'), first, pieces);
  EXPECT_EQ(pieces.PieceCount(), 50);  // the 50th text piece would need a 51st slot
  EXPECT_TRUE(pieces.cut_flag());
  SplitText("x", Plain(10, 0), pieces);
  EXPECT_EQ(pieces.PieceCount(), 1);
  // A lead byte cut off at the end counts as one character.
  SplitText("ab\x82", Plain(3, 10), pieces);
  EXPECT_EQ(pieces.piece(2), "\x82");
}

// The J-PHONE cost of a piece: 2 per double-byte character, 1 per single byte, and 3 for every
// switch between the two, starting in single-byte mode.
std::size_t Cost(std::string_view piece) {
  // Counted without the splitter, so that a mistake there cannot hide here. "あ" followed by "a"
  // costs 2 + 3 + 1 + 3 = 9.
  std::size_t cost = 0;
  bool double_byte_mode = false;
  for (std::size_t i = 0; i < piece.size();) {
    const bool double_byte = SjisCharLength(piece, i) == 2;
    cost += (double_byte ? 2 : 1) + (double_byte != double_byte_mode ? 3 : 0);
    double_byte_mode = double_byte;
    i += double_byte ? 2 : 1;
  }
  return cost;
}

TEST(SplitTextTest, EveryPieceIsAsFullAsItsLimitAllows) {
  const std::vector<std::string> alphabet = {"a", "b", Sjis("あ"), Sjis("漢"), "\x82"};
  std::uint32_t seed = 99;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int i = 0, n = next() % 40; i < n; ++i) text += alphabet[next() % alphabet.size()];
    // Sizes of 3 to 14 give limits of 2 to 13.
    const SplitOptions options{.piece_size = 3 + static_cast<int>(next() % 12),
                               .max_pieces = 1 + static_cast<int>(next() % 6),
                               .jphone_cost = next() % 2 == 0};
    const std::size_t limit = options.piece_size - 1;
    auto measure = [&](std::string_view piece) {
      return options.jphone_cost ? Cost(piece) : piece.size();
    };
    Pieces pieces;
    SplitText(text, options, pieces);
    std::string joined;
    for (int k = 1; k <= pieces.PieceCount(); ++k) {
      const std::string& piece = pieces.piece(k);
      ASSERT_FALSE(piece.empty()) << round;
      joined += piece;
      // In cost counting a leading double-byte character costs 5, so with a limit of 2 to 4 it
      // exceeds the limit even alone.
      const bool one_character = SjisCharLength(piece, 0) == piece.size();
      EXPECT_TRUE(measure(piece) <= limit || one_character) << round;
      if (joined.size() < text.size() && k < pieces.PieceCount()) {
        // The next character would not have fitted.
        std::string longer =
            piece + text.substr(joined.size(), SjisCharLength(text, joined.size()));
        EXPECT_GT(measure(longer), limit) << round << " piece " << k;
      }
    }
    // The joined pieces must be a prefix of the text, with nothing dropped, repeated or moved. The
    // flag is set exactly when that prefix is shorter than the text.
    ASSERT_EQ(text.compare(0, joined.size(), joined), 0) << round;
    EXPECT_EQ(pieces.cut_flag(), joined.size() < text.size()) << round;
    EXPECT_LE(pieces.PieceCount(), options.max_pieces);
  }
}

}  // namespace
}  // namespace tovi
