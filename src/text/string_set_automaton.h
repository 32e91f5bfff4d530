#pragma once
// Finds where a set of byte strings occur in a text, in one pass over it however many strings
// there are (an Aho-Corasick automaton over bytes). It ignores character boundaries: a caller
// that needs Shift_JIS rules judges each place it reports by them.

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

  // A place where string `string` occurs, by the positions of its first and last byte.
  struct Occurrence {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t string = 0;
  };

  // Every place where one of the strings occurs in `text`, overlapping ones included, ordered by
  // where they end (those that end at the same byte in no set order), into `found`, and
  // occurs[k] set for every string k that occurs at all (occurs gets one slot per string). Only
  // about `limit` places are kept: false when there were more, and `found` is then incomplete
  // (`occurs` never is).
  bool FindAll(std::string_view text, std::size_t limit, std::vector<Occurrence>& found,
               std::vector<bool>& occurs) const;

  // Sets occurs[k] for every string k that occurs across one of `joins` (sorted positions of
  // `text`), and maybe for some that occur near them: what the text closing up at a join may
  // have made.
  void MarkAcrossJoins(std::string_view text, const std::vector<std::size_t>& joins,
                       std::vector<bool>& occurs) const;

 private:
  // Bytes that no string holds are one class, the others one class each, so that the table
  // has a column per class rather than per byte and stays in the first-level cache. A state is
  // held as the offset of its row (its number times the row width, the class count rounded up
  // to a power of two so that the number comes back by a shift), so that a step is one addition
  // and one load; the states some string ends in come last, so that a step tells whether one
  // ends by a comparison.
  using Row = std::uint32_t;
  Row Step(Row row, unsigned char byte) const { return next_[row + class_[byte]]; }
  std::size_t StateOf(Row row) const { return row >> row_shift_; }
  bool EndsIn(Row row) const { return row >= first_ending_row_; }
  // Where a walk stood when some string ended: the last byte's position and the row reached.
  struct End {
    std::size_t last = 0;
    Row row = 0;
  };
  using Ends = std::vector<End>;
  // Where a walk notes the ends it meets: up to `limit` of them kept in order, the strings of
  // the others only marked in `occurs`.
  struct Noted {
    std::size_t limit = 0;
    std::size_t kept = 0;
    std::vector<bool>* occurs = nullptr;
  };
  void Note(Ends& ends, std::size_t last, Row row, Noted& noted) const {
    if (noted.kept < noted.limit) {
      ends.push_back({.last = last, .row = row});
      ++noted.kept;
    } else {
      for (std::size_t k : ends_[StateOf(row)]) (*noted.occurs)[k] = true;
    }
  }
  // Walks text[from, to) from `row`, noting where strings end; returns the row reached.
  Row Walk(std::string_view text, std::size_t from, std::size_t to, Row row, Ends& ends,
           Noted& noted) const;
  void WalkSideBySide(std::string_view text, std::vector<Ends>& ends, Noted& noted) const;
  // Adds the strings that end at each of `ends` and start before `limit` to `found` and
  // `occurs`.
  void AddFound(const Ends& ends, std::size_t limit, std::vector<Occurrence>& found,
                std::vector<bool>& occurs) const;

  std::array<std::uint16_t, 256> class_{};      // 0 for the bytes no string holds
  Row classes_ = 1;                             // the number of classes
  Row row_shift_ = 0;                           // log2 of the row width
  std::vector<Row> next_;                       // the transition table, a row per state
  std::vector<std::vector<std::size_t>> ends_;  // the strings that end in each state
  std::vector<std::size_t> lengths_;            // of each string
  Row first_ending_row_ = 0;
  std::size_t longest_ = 0;
};

}  // namespace tovi
