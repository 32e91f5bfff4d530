#include "text/string_set_automaton.h"

#include <algorithm>
#include <queue>

namespace tovi {

StringSetAutomaton::StringSetAutomaton(const std::vector<std::string>& strings) {
  // The trie first; 0 in the table means "no edge" until the failure links fill it in.
  next_.assign(256, 0);
  ends_.emplace_back();
  for (std::size_t k = 0; k < strings.size(); ++k) {
    if (strings[k].empty()) continue;
    longest_ = std::max(longest_, strings[k].size());
    State state = 0;
    for (unsigned char byte : strings[k]) {
      if (next_[state * 256 + byte] == 0) {
        next_[state * 256 + byte] = static_cast<State>(ends_.size());
        ends_.emplace_back();
        next_.resize(next_.size() + 256, 0);
      }
      state = next_[state * 256 + byte];
    }
    ends_[state].push_back(k);
  }
  // Breadth first: a state's failure state is shallower, so its row and its ends are complete.
  std::vector<State> failure(ends_.size(), 0);
  std::queue<State> pending;
  for (int byte = 0; byte < 256; ++byte) {
    if (State child = next_[byte]) pending.push(child);
  }
  while (!pending.empty()) {
    const State state = pending.front();
    pending.pop();
    const std::vector<std::size_t>& inherited = ends_[failure[state]];
    ends_[state].insert(ends_[state].end(), inherited.begin(), inherited.end());
    for (int byte = 0; byte < 256; ++byte) {
      State& edge = next_[state * 256 + byte];
      const State fallback = next_[failure[state] * 256 + byte];
      if (edge == 0) {
        edge = fallback;
      } else {
        failure[edge] = fallback;
        pending.push(edge);
      }
    }
  }
  for (const auto& ends : ends_) ends_here_.push_back(!ends.empty());
}

StringSetAutomaton::State StringSetAutomaton::Walk(std::string_view text, std::size_t from,
                                                   std::size_t to, State state,
                                                   std::vector<bool>& found) const {
  for (std::size_t i = from; i < to; ++i) {
    state = Step(state, static_cast<unsigned char>(text[i]));
    if (ends_here_[state]) {
      for (std::size_t k : ends_[state]) found[k] = true;
    }
  }
  return state;
}

void StringSetAutomaton::MarkOccurring(std::string_view text, std::vector<bool>& found) const {
  Walk(text, 0, text.size(), 0, found);
}

void StringSetAutomaton::MarkAcrossJoins(std::string_view text,
                                         const std::vector<std::size_t>& joins,
                                         std::vector<bool>& found) const {
  if (longest_ < 2) return;  // a single byte cannot straddle anything
  // An occurrence straddling join p starts after p - longest_ and ends before p + longest_;
  // windows that overlap are walked as one.
  std::size_t walked = 0;
  State state = 0;
  for (std::size_t join : joins) {
    const std::size_t from = join >= longest_ - 1 ? join - (longest_ - 1) : 0;
    const std::size_t to = std::min(text.size(), join + longest_ - 1);
    if (from > walked) {
      walked = from;
      state = 0;
    }
    if (to > walked) {
      state = Walk(text, walked, to, state, found);
      walked = to;
    }
  }
}

}  // namespace tovi
