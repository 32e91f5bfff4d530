#pragma once
// The splitter: cuts a filtered text into numbered pieces that each fit the phone's mail size,
// up to a maximum number of pieces, and remembers whether text had to be cut off.

#include <array>
#include <string>
#include <string_view>

namespace tovi {

inline constexpr int kPieceSlots = 50;

// Pieces: 50 slots numbered 1 to 50, emptied at the start of each split, and CutFlag.
class Pieces {
 public:
  // Slot k (1-based); an empty text outside 1..50.
  const std::string& piece(int k) const;
  void set_piece(int k, std::string text);  // ignored outside 1..50
  // PieceCount: the number of the highest non-empty slot, 0 when all are empty.
  int PieceCount() const;
  bool cut_flag() const { return cut_flag_; }
  void set_cut_flag(bool cut) { cut_flag_ = cut; }
  void Clear();

 private:
  std::array<std::string, kPieceSlots> slots_;
  bool cut_flag_ = false;
};

// What PieceSize reads.
struct PieceSizeInput {
  std::string_view max_chars;  // 最大文字数 as stored (50 when not a number)
  bool jphone_optimised;       // J-PHONE用に最適化
  bool numbering_line;         // 通し番号
  std::size_t sender_address_length;
};

struct PieceSizeResult {
  int size;
  bool fell_back;  // the computed size left no room: 10 is used and the caller shows
                   // PieceSizeFallbackMessage()
};

inline constexpr int kFallbackPieceSize = 10;

// The size of one mail. A size too small to hold a double-byte character in a piece (below 3,
// since a piece holds size - 1 bytes) falls back to 10.
PieceSizeResult PieceSize(const PieceSizeInput& input);
const std::string& PieceSizeFallbackMessage();

struct SplitOptions {
  int piece_size = kFallbackPieceSize;  // PieceSize(); a piece holds at most piece_size - 1
  int max_pieces = 10;                  // 最大分割数, kept within 1..50
  bool jphone_cost = false;             // 全角→半角変換を最適化: J-PHONE cost counting
  bool leave_first_slot = false;        // the detail piece goes first: pieces start at slot 2
};

// 最大分割数 as stored: 10 when not a number.
int MaxPiecesFromText(std::string_view text);

// SplitText: fills `pieces` (cleared first) and its CutFlag. Pieces that would need a slot
// beyond 50 are dropped and set CutFlag.
void SplitText(std::string_view text, const SplitOptions& options, Pieces& pieces);

}  // namespace tovi
