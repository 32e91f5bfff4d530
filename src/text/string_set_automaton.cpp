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

// The longest text whose walk's room is kept for the next one.
constexpr std::size_t kLongestKeptRoom = std::size_t{8} << 20;

}  // namespace

StringSetAutomaton::StringSetAutomaton(const std::vector<std::string>& strings) {
  Automaton automaton = Build(strings);
  for (const std::string& s : strings) {
    lengths_.push_back(s.size());
    longest_ = std::max(longest_, s.size());
    for (unsigned char byte : s) {
      if (class_[byte] == 0) class_[byte] = static_cast<std::uint16_t>(classes_++);
    }
  }
  // A byte of each class, to read the class's column from the byte-wide table (class 0 has
  // none when the strings hold every byte; its column is then never read).
  std::vector<int> example(classes_, 0);
  for (int byte = 0; byte < 256; ++byte) example[class_[byte]] = byte;
  // Renumbered: the root (which no string ends in) stays first, the ending states go last.
  const std::size_t count = automaton.ends.size();
  std::vector<State> order(count);
  for (State s = 0; s < count; ++s) order[s] = s;
  std::stable_partition(order.begin(), order.end(),
                        [&](State s) { return automaton.ends[s].empty(); });
  while ((Row{1} << row_shift_) < classes_) ++row_shift_;
  std::vector<Row> row_of(count);
  for (State place = 0; place < count; ++place) row_of[order[place]] = place << row_shift_;
  next_.resize(count << row_shift_);
  ends_.resize(count);
  for (State s = 0; s < count; ++s) {
    for (Row c = 0; c < classes_; ++c) {
      next_[row_of[s] + c] = row_of[automaton.next[s * 256 + example[c]]];
    }
    ends_[StateOf(row_of[s])] = std::move(automaton.ends[s]);
  }
  first_ending_row_ = static_cast<Row>(std::count_if(ends_.begin(), ends_.end(),
                                                     [](const auto& ends) { return ends.empty(); }))
                      << row_shift_;
}

StringSetAutomaton::Row StringSetAutomaton::Walk(std::string_view text, std::size_t from,
                                                 std::size_t to, Row row, Ends& ends,
                                                 Noted& noted) const {
  for (std::size_t i = from; i < to; ++i) {
    row = Step(row, static_cast<unsigned char>(text[i]));
    if (EndsIn(row)) Note(ends, i, row, noted);
  }
  return row;
}

void StringSetAutomaton::AddFound(const Ends& ends, std::size_t limit,
                                  std::vector<Occurrence>& found, std::vector<bool>& occurs) const {
  for (const End& end : ends) {
    for (std::size_t k : ends_[StateOf(end.row)]) {
      const std::size_t first = end.last + 1 - lengths_[k];
      if (first >= limit) continue;
      found.push_back({.first = first, .last = end.last, .string = k});
      occurs[k] = true;
    }
  }
}

bool StringSetAutomaton::FindAll(std::string_view text, std::size_t limit,
                                 std::vector<Occurrence>& found, std::vector<bool>& occurs) const {
  found.clear();
  occurs.assign(lengths_.size(), false);
  if (longest_ == 0) return true;
  Noted noted{.limit = limit, .kept = 0, .occurs = &occurs};
  if (text.size() < kShortestSplit) {
    Ends ends;
    Walk(text, 0, text.size(), 0, ends, noted);
    AddFound(ends, text.size(), found, occurs);
    return noted.kept < limit;
  }
  // Kept per thread: asked for afresh for each text, the room would cost page faults of its own.
  // Room a very long text needed is given back.
  thread_local std::vector<Ends> ends(kStreams);
  for (Ends& stretch : ends) stretch.clear();
  WalkSideBySide(text, ends, noted);
  // Stretch by stretch; a stretch's walk ran on into the next one only to finish the strings that
  // started in it. Those can end after strings of the next stretch, the only places out of order.
  const std::size_t length = text.size() / kStreams;
  for (std::size_t k = 0; k < kStreams; ++k) {
    AddFound(ends[k], k + 1 < kStreams ? (k + 1) * length : text.size(), found, occurs);
  }
  if (text.size() > kLongestKeptRoom) ends = std::vector<Ends>(kStreams);
  auto by_last = [](const Occurrence& a, const Occurrence& b) { return a.last < b.last; };
  if (!std::is_sorted(found.begin(), found.end(), by_last)) {
    std::stable_sort(found.begin(), found.end(), by_last);
  }
  return noted.kept < limit;
}

// Stretch k holds the starts [k * length, (k + 1) * length) (the last one the rest); its walk
// begins at the root at its first start and runs on until every string starting in it has
// ended, longest_ - 1 bytes into the next stretch. The four walks are written out so that their
// states stay in registers; ends[k] receives stretch k's ends in order.
void StringSetAutomaton::WalkSideBySide(std::string_view text, std::vector<Ends>& ends,
                                        Noted& noted) const {
  static_assert(kStreams == 4);
  const std::size_t length = text.size() / kStreams;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const Row* next = next_.data();
  const Row first_ending = first_ending_row_;
  Row r0 = 0, r1 = 0, r2 = 0, r3 = 0;
  for (std::size_t i = 0; i < length; ++i) {
    r0 = next[r0 + class_[bytes[i]]];
    r1 = next[r1 + class_[bytes[length + i]]];
    r2 = next[r2 + class_[bytes[2 * length + i]]];
    r3 = next[r3 + class_[bytes[3 * length + i]]];
    if ((r0 >= first_ending) | (r1 >= first_ending) | (r2 >= first_ending) | (r3 >= first_ending)) {
      if (r0 >= first_ending) Note(ends[0], i, r0, noted);
      if (r1 >= first_ending) Note(ends[1], length + i, r1, noted);
      if (r2 >= first_ending) Note(ends[2], 2 * length + i, r2, noted);
      if (r3 >= first_ending) Note(ends[3], 3 * length + i, r3, noted);
    }
  }
  const std::array<Row, kStreams> rows = {r0, r1, r2, r3};
  for (std::size_t k = 0; k + 1 < kStreams; ++k) {
    const std::size_t end = (k + 1) * length;
    Walk(text, end, std::min(text.size(), end + longest_ - 1), rows[k], ends[k], noted);
  }
  Walk(text, kStreams * length, text.size(), rows[kStreams - 1], ends[kStreams - 1], noted);
}

void StringSetAutomaton::MarkAcrossJoins(std::string_view text,
                                         const std::vector<std::size_t>& joins,
                                         std::vector<bool>& occurs) const {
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
    for (; walked < to; ++walked) {
      row = Step(row, static_cast<unsigned char>(text[walked]));
      if (!EndsIn(row)) continue;
      for (std::size_t k : ends_[StateOf(row)]) occurs[k] = true;
    }
  }
}

}  // namespace tovi
