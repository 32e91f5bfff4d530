#pragma once
// Finds which of a set of byte strings occur in a text, in one pass over it however many strings
// there are (an Aho-Corasick automaton over bytes). It answers "does it occur at all", not where,
// and it ignores character boundaries: a caller that needs Shift_JIS rules uses it to skip the
// strings that cannot match, and then searches the others with those rules.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovi {

class StringSetAutomaton {
 public:
  // Empty strings never occur.
  explicit StringSetAutomaton(const std::vector<std::string>& strings);

  // Sets found[k] for every string k that occurs in `text` (found has one slot per string).
  void MarkOccurring(std::string_view text, std::vector<bool>& found) const;

  // As MarkOccurring, but only for occurrences that straddle one of `joins` (sorted positions
  // of `text`): those the text closing up at a join may have made.
  void MarkAcrossJoins(std::string_view text, const std::vector<std::size_t>& joins,
                       std::vector<bool>& found) const;

 private:
  // Bytes that no string holds are one class, the others one class each, so that the table
  // has a column per class rather than per byte and stays in the first-level cache. A state is
  // held as the offset of its row (its number times the class count), so that a step is one
  // addition and one load; the states some string ends in come last, so that a step tells
  // whether one ends by a comparison.
  using Row = std::uint32_t;
  Row Step(Row row, unsigned char byte) const { return next_[row + class_[byte]]; }
  bool EndsIn(Row row) const { return row >= first_ending_row_; }
  void MarkEnds(Row row, std::vector<bool>& found) const;
  // Walks text[from, to) from `row`, marking what ends there; returns the row reached.
  Row Walk(std::string_view text, std::size_t from, std::size_t to, Row row,
           std::vector<bool>& found) const;
  void WalkSideBySide(std::string_view text, std::vector<bool>& found) const;

  std::array<std::uint16_t, 256> class_{};      // 0 for the bytes no string holds
  Row classes_ = 1;                             // the number of classes
  std::vector<Row> next_;                       // the transition table, a row per state
  std::vector<std::vector<std::size_t>> ends_;  // the strings that end in each state
  Row first_ending_row_ = 0;
  std::size_t longest_ = 0;
};

}  // namespace tovi
