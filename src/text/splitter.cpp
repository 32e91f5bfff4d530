#include "text/splitter.h"

#include <algorithm>

#include "text/lenient_number.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

constexpr int kDefaultMaxChars = 50;
constexpr int kDefaultMaxPieces = 10;
constexpr int kAddressOverhead = 5;   // bytes the phone adds around the sender address
constexpr int kNoNumberingExtra = 6;  // taken off when the numbering line is off

// J-PHONE phones charge for switching between single- and double-byte text.
constexpr int kModeSwitchCost = 3;

// The pieces being written: the next slot and how many pieces may still be stored.
struct SlotCursor {
  Pieces& pieces;
  int slot;
  int left;

  bool Full() const { return left <= 0; }
  void Store(std::string_view text) {
    if (slot <= kPieceSlots) {
      pieces.set_piece(slot, std::string(text));
    } else {
      pieces.set_cut_flag(true);  // no 51st slot
    }
    ++slot;
    --left;
  }
};

// Plain counting: pieces of `limit` bytes, one less when a double-byte character would straddle
// the end. Returns the position where the split stopped.
std::size_t SplitPlain(std::string_view text, std::size_t limit, SlotCursor& cursor) {
  std::size_t p = 0;
  while (p < text.size() && !cursor.Full()) {
    std::size_t end = p;
    while (end < text.size()) {
      std::size_t length = SjisCharLength(text, end);
      if (end + length - p > limit) break;
      end += length;
    }
    if (end == p) end = p + SjisCharLength(text, p);  // a piece always takes a character
    cursor.Store(text.substr(p, end - p));
    p = end;
  }
  return p;
}

// J-PHONE cost counting. Returns the position where the split stopped.
std::size_t SplitByCost(std::string_view text, std::size_t limit, SlotCursor& cursor) {
  std::size_t start = 0;
  std::size_t p = 0;
  std::size_t cost = 0;
  bool double_byte_mode = false;
  while (p < text.size() && !cursor.Full()) {
    const std::size_t length = SjisCharLength(text, p);
    const bool double_byte = length == 2;
    std::size_t char_cost = double_byte ? 2 : 1;
    if (double_byte != double_byte_mode) char_cost += kModeSwitchCost;
    if (cost + char_cost > limit && p > start) {
      // The current character starts the next piece.
      cursor.Store(text.substr(start, p - start));
      start = p;
      cost = 0;
      double_byte_mode = false;
      continue;
    }
    cost += char_cost;
    double_byte_mode = double_byte;
    p += length;
    if (cost >= limit) {
      cursor.Store(text.substr(start, p - start));
      start = p;
      cost = 0;
      double_byte_mode = false;
    }
  }
  if (start < p && !cursor.Full()) {
    cursor.Store(text.substr(start, p - start));
    start = p;
  }
  return start;
}

}  // namespace

const std::string& Pieces::piece(int k) const {
  static const std::string kNone;
  if (k < 1 || k > kPieceSlots) return kNone;
  return slots_[k - 1];
}

void Pieces::set_piece(int k, std::string text) {
  if (k < 1 || k > kPieceSlots) return;
  slots_[k - 1] = std::move(text);
}

int Pieces::PieceCount() const {
  for (int k = kPieceSlots; k >= 1; --k) {
    if (!slots_[k - 1].empty()) return k;
  }
  return 0;
}

void Pieces::Clear() {
  for (std::string& slot : slots_) slot.clear();
  cut_flag_ = false;
}

PieceSizeResult PieceSize(const PieceSizeInput& input) {
  int size = ParseIntOr(input.max_chars, kDefaultMaxChars);
  if (input.jphone_optimised) {
    size -= static_cast<int>(std::min<std::size_t>(input.sender_address_length, 1 << 20));
    size -= kAddressOverhead;
    if (!input.numbering_line) size -= kNoNumberingExtra;
  }
  // A piece holds size - 1 bytes and must be able to hold a double-byte character.
  if (size < 3) return {kFallbackPieceSize, true};
  return {size, false};
}

const std::string& PieceSizeFallbackMessage() {
  return Sjis(
      "この設定では分割文字数が1文字以下になります。\n設定を見直してください。\n\n"
      "処理は、分割文字数10文字として続行します");
}

int MaxPiecesFromText(std::string_view text) { return ParseIntOr(text, kDefaultMaxPieces); }

void SplitText(std::string_view text, const SplitOptions& options, Pieces& pieces) {
  pieces.Clear();
  if (text.empty()) return;
  const std::size_t limit = static_cast<std::size_t>(std::max(options.piece_size - 1, 1));
  SlotCursor cursor{pieces, options.leave_first_slot ? 2 : 1,
                    std::clamp(options.max_pieces, 1, kPieceSlots)};
  std::size_t stopped =
      options.jphone_cost ? SplitByCost(text, limit, cursor) : SplitPlain(text, limit, cursor);
  if (stopped < text.size()) pieces.set_cut_flag(true);
}

}  // namespace tovi
