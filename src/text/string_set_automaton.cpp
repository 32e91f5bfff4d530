#include "text/string_set_automaton.h"

#include <algorithm>
#include <array>
#include <queue>

namespace tovi {
namespace {

using State = std::uint32_t;

// The trie of the strings with its failure links filled in: next[state * 256 + byte].
struct Automaton {
  std::vector<State> next;
  std::vector<std::vector<std::size_t>> ends;
};

Automaton Build(const std::vector<std::string>& strings) {
  // The trie first; 0 in the table means "no edge" until the failure links fill it in.
  Automaton a{.next = std::vector<State>(256, 0), .ends = {{}}};
  for (std::size_t k = 0; k < strings.size(); ++k) {
    if (strings[k].empty()) continue;
    State state = 0;
    for (unsigned char byte : strings[k]) {
      if (a.next[state * 256 + byte] == 0) {
        a.next[state * 256 + byte] = static_cast<State>(a.ends.size());
        a.ends.emplace_back();
        a.next.resize(a.next.size() + 256, 0);
      }
      state = a.next[state * 256 + byte];
    }
    a.ends[state].push_back(k);
  }
  // Breadth first: a state's failure state is shallower, so its row and its ends are complete.
  std::vector<State> failure(a.ends.size(), 0);
  std::queue<State> pending;
  for (int byte = 0; byte < 256; ++byte) {
    if (State child = a.next[byte]) pending.push(child);
  }
  while (!pending.empty()) {
    const State state = pending.front();
    pending.pop();
    const std::vector<std::size_t>& inherited = a.ends[failure[state]];
    a.ends[state].insert(a.ends[state].end(), inherited.begin(), inherited.end());
    for (int byte = 0; byte < 256; ++byte) {
      State& edge = a.next[state * 256 + byte];
      const State fallback = a.next[failure[state] * 256 + byte];
      if (edge == 0) {
        edge = fallback;
      } else {
        failure[edge] = fallback;
        pending.push(edge);
      }
    }
  }
  return a;
}

// Texts at least this long are walked as several stretches side by side: one walk waits on each
// load of the table, independent walks overlap their waits.
constexpr std::size_t kStreams = 4;
constexpr std::size_t kShortestSplit = 256;

}  // namespace

StringSetAutomaton::StringSetAutomaton(const std::vector<std::string>& strings) {
  Automaton automaton = Build(strings);
  for (const std::string& s : strings) longest_ = std::max(longest_, s.size());
  // Renumbered: the root (which no string ends in) stays first, the ending states go last.
  const std::size_t count = automaton.ends.size();
  std::vector<State> order(count);
  for (State s = 0; s < count; ++s) order[s] = s;
  std::stable_partition(order.begin(), order.end(),
                        [&](State s) { return automaton.ends[s].empty(); });
  std::vector<Row> row_of(count);
  for (State place = 0; place < count; ++place) row_of[order[place]] = place * 256;
  next_.resize(count * 256);
  ends_.resize(count);
  for (State s = 0; s < count; ++s) {
    for (int byte = 0; byte < 256; ++byte) {
      next_[row_of[s] + byte] = row_of[automaton.next[s * 256 + byte]];
    }
    ends_[row_of[s] / 256] = std::move(automaton.ends[s]);
  }
  first_ending_row_ =
      static_cast<Row>(std::count_if(ends_.begin(), ends_.end(),
                                     [](const auto& ends) { return ends.empty(); })) *
      256;
}

void StringSetAutomaton::MarkEnds(Row row, std::vector<bool>& found) const {
  for (std::size_t k : ends_[row / 256]) found[k] = true;
}

StringSetAutomaton::Row StringSetAutomaton::Walk(std::string_view text, std::size_t from,
                                                 std::size_t to, Row row,
                                                 std::vector<bool>& found) const {
  for (std::size_t i = from; i < to; ++i) {
    row = Step(row, static_cast<unsigned char>(text[i]));
    if (EndsIn(row)) MarkEnds(row, found);
  }
  return row;
}

void StringSetAutomaton::MarkOccurring(std::string_view text, std::vector<bool>& found) const {
  if (longest_ == 0) return;
  if (text.size() < kShortestSplit) {
    Walk(text, 0, text.size(), 0, found);
    return;
  }
  // Stretch k holds the starts [k * length, (k + 1) * length) (the last one the rest); its walk
  // begins at the root at its first start and runs on until every string starting in it has
  // ended, longest_ - 1 bytes into the next stretch.
  const std::size_t length = text.size() / kStreams;
  std::array<Row, kStreams> rows{};
  for (std::size_t i = 0; i < length; ++i) {
    for (std::size_t k = 0; k < kStreams; ++k) {
      rows[k] = Step(rows[k], static_cast<unsigned char>(text[k * length + i]));
      if (EndsIn(rows[k])) MarkEnds(rows[k], found);
    }
  }
  for (std::size_t k = 0; k + 1 < kStreams; ++k) {
    const std::size_t end = (k + 1) * length;
    Walk(text, end, std::min(text.size(), end + longest_ - 1), rows[k], found);
  }
  Walk(text, kStreams * length, text.size(), rows[kStreams - 1], found);
}

void StringSetAutomaton::MarkAcrossJoins(std::string_view text,
                                         const std::vector<std::size_t>& joins,
                                         std::vector<bool>& found) const {
  if (longest_ < 2) return;  // a single byte cannot straddle anything
  // An occurrence straddling join p starts after p - longest_ and ends before p + longest_;
  // windows that overlap are walked as one.
  std::size_t walked = 0;
  Row row = 0;
  for (std::size_t join : joins) {
    const std::size_t from = join >= longest_ - 1 ? join - (longest_ - 1) : 0;
    const std::size_t to = std::min(text.size(), join + longest_ - 1);
    if (from > walked) {
      walked = from;
      row = 0;
    }
    if (to > walked) {
      row = Walk(text, walked, to, row, found);
      walked = to;
    }
  }
}

}  // namespace tovi
