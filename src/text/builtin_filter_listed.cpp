#include "text/builtin_filter_listed.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "text/sjis.h"
#include "text/string_set_automaton.h"

// One walk of the automaton finds every place an entry occurs in the text as the list finds it.
// The entries are then applied in list order without changing the text: a bit per byte records
// what the entries so far removed, and each entry judges its places against the text that the bits
// leave, by the rules of a left-to-right replace (no overlap with its own previous removal, a
// place must start a character counting lead bytes back to that removal or the text start). A
// place stays valid while none of its bytes is removed. An entry can also come to occur where a
// removal closed the text up: after each entry, the few kept bytes around each of its removals
// are walked again and what straddles the removal is kept for the later entries. The kept bytes
// are moved down once at the end.

namespace tovi {
namespace {

constexpr std::size_t kNone = std::string::npos;

// The bytes of the text the entries have removed, one bit each.
class RemovedBytes {
 public:
  // Over `words`, which it clears.
  RemovedBytes(std::size_t size, std::vector<std::uint64_t>& words) : words_(words), size_(size) {
    words_.assign((size + kBits - 1) / kBits, 0);
  }

  // Marks [first, last] removed.
  void Set(std::size_t first, std::size_t last) {
    for (std::size_t w = first / kBits; w <= last / kBits; ++w) words_[w] |= MaskIn(w, first, last);
  }

  bool IsRemoved(std::size_t pos) const { return (words_[pos / kBits] >> (pos % kBits)) & 1; }

  // Whether none of [first, last] is removed.
  bool NoneIn(std::size_t first, std::size_t last) const {
    for (std::size_t w = first / kBits; w <= last / kBits; ++w) {
      if ((words_[w] & MaskIn(w, first, last)) != 0) return false;
    }
    return true;
  }

  // How many of [first, last] are removed.
  std::size_t CountIn(std::size_t first, std::size_t last) const {
    std::size_t count = 0;
    for (std::size_t w = first / kBits; w <= last / kBits; ++w) {
      count += static_cast<std::size_t>(__builtin_popcountll(words_[w] & MaskIn(w, first, last)));
    }
    return count;
  }

  // The first position at or after `from` that is removed (`removed`) or kept; the text size when
  // there is none.
  std::size_t NextFrom(std::size_t from, bool removed) const {
    if (from >= size_) return size_;
    std::size_t w = from / kBits;
    std::uint64_t word = (removed ? words_[w] : ~words_[w]) & (~std::uint64_t{0} << (from % kBits));
    while (word == 0) {
      if (++w == words_.size()) return size_;
      word = removed ? words_[w] : ~words_[w];
    }
    return std::min(size_, w * kBits + static_cast<std::size_t>(__builtin_ctzll(word)));
  }

  // The last kept position before `pos`; kNone when there is none.
  std::size_t KeptBefore(std::size_t pos) const {
    if (pos == 0) return kNone;
    if (!IsRemoved(pos - 1)) return pos - 1;
    std::size_t w = (pos - 1) / kBits;
    std::uint64_t word = ~words_[w] & (~std::uint64_t{0} >> (kBits - 1 - (pos - 1) % kBits));
    while (word == 0) {
      if (w == 0) return kNone;
      word = ~words_[--w];
    }
    return w * kBits + kBits - 1 - static_cast<std::size_t>(__builtin_clzll(word));
  }

 private:
  static constexpr std::size_t kBits = 64;

  // The bits of word w that fall in [first, last].
  static std::uint64_t MaskIn(std::size_t w, std::size_t first, std::size_t last) {
    std::uint64_t mask = ~std::uint64_t{0};
    if (first > w * kBits) mask &= ~std::uint64_t{0} << (first % kBits);
    if (last < w * kBits + kBits - 1) mask &= ~std::uint64_t{0} >> (kBits - 1 - last % kBits);
    return mask;
  }

  std::vector<std::uint64_t>& words_;
  std::size_t size_;
};

// A place an entry occurs at, by the positions of its first and last byte in the text as the list
// found it; the bytes between that are not the entry's were removed before it was found.
struct Place {
  std::size_t first = 0;
  std::size_t last = 0;
};

// What the list's walks need, made once per list: the automaton, the pairs of bytes that stand
// side by side in some entry (a place can straddle a removal only if the bytes either side of it
// are such a pair), and the longest entry after each one (how far around its removals the text
// may have closed up into a later entry).
struct ListSearch {
  explicit ListSearch(const std::vector<std::string>& list)
      : list(list), automaton(list), longest_after(list.size(), 0) {
    for (const std::string& entry : list) {
      for (std::size_t i = 0; i + 1 < entry.size(); ++i) pairs.set(PairOf(entry[i], entry[i + 1]));
    }
    for (std::size_t k = list.size(); k > 1; --k) {
      longest_after[k - 2] = std::max(longest_after[k - 1], list[k - 1].size());
    }
  }
  static std::size_t PairOf(char first, char second) {
    return static_cast<unsigned char>(first) * 256u + static_cast<unsigned char>(second);
  }

  std::vector<std::string> list;
  StringSetAutomaton automaton;
  std::bitset<65536> pairs;
  std::vector<std::size_t> longest_after;
};

// Whether `first` starts a character of the text the removals leave, counting the lead bytes before
// it back to `stop` (the last byte of the entry's previous removal) or the text start.
bool StartsCharacter(std::string_view text, const RemovedBytes& removed, std::size_t first,
                     std::size_t stop) {
  std::size_t run = 0;
  for (std::size_t p = removed.KeptBefore(first); p != kNone && (stop == kNone || p > stop);
       p = removed.KeptBefore(p)) {
    if (!IsSjisLeadByte(static_cast<unsigned char>(text[p]))) break;
    ++run;
  }
  return run % 2 == 0;
}

// Removes the places of one entry `length` bytes long, left to right as a replace would: `starts`
// where it occurred in the text as found, `closed_up` where it came to occur. Adds what it removed
// to `taken`.
void TakePlaces(std::string_view text, std::size_t length, const std::vector<std::size_t>& starts,
                std::vector<Place>& closed_up, RemovedBytes& removed, std::vector<Place>& taken) {
  std::sort(closed_up.begin(), closed_up.end(),
            [](const Place& a, const Place& b) { return a.first < b.first; });
  std::size_t previous_last = kNone;
  auto take = [&](const Place& place) {
    // Valid while all of its bytes are kept (only the ones between them are removed), which also
    // rules out a place overlapping the entry's previous removal.
    const std::size_t between = place.last - place.first + 1 - length;
    if (between == 0 ? !removed.NoneIn(place.first, place.last)
                     : removed.CountIn(place.first, place.last) != between) {
      return;
    }
    if (!StartsCharacter(text, removed, place.first, previous_last)) return;
    removed.Set(place.first, place.last);
    previous_last = place.last;
    taken.push_back(place);
  };
  std::size_t c = 0;
  for (std::size_t start : starts) {
    for (; c < closed_up.size() && closed_up[c].first < start; ++c) take(closed_up[c]);
    take({.first = start, .last = start + length - 1});
  }
  for (; c < closed_up.size(); ++c) take(closed_up[c]);
}

// Finds the places of the entries after `entry` that straddle one of its removals (`taken`): the
// text closed up there.
void FindClosedUp(std::string_view text, const ListSearch& search, std::size_t entry,
                  const std::vector<Place>& taken, const RemovedBytes& removed,
                  std::vector<std::vector<Place>>& closed_up) {
  const std::size_t reach = search.longest_after[entry] - 1;
  std::string window;
  std::vector<std::size_t> where;  // the position of each byte of the window in the text
  for (const Place& place : taken) {
    const std::size_t before = removed.KeptBefore(place.first);
    const std::size_t after = removed.NextFrom(place.last + 1, /*removed=*/false);
    if (before == kNone || after >= text.size() ||
        !search.pairs.test(ListSearch::PairOf(text[before], text[after]))) {
      continue;
    }
    where.clear();
    for (std::size_t p = place.first; where.size() < reach;) {
      p = removed.KeptBefore(p);
      if (p == kNone) break;
      where.push_back(p);
    }
    std::reverse(where.begin(), where.end());
    const std::size_t join = where.size();
    for (std::size_t p = place.last + 1; where.size() < join + reach; ++p) {
      p = removed.NextFrom(p, /*removed=*/false);
      if (p >= text.size()) break;
      where.push_back(p);
    }
    window.resize(where.size());
    for (std::size_t i = 0; i < where.size(); ++i) window[i] = text[where[i]];
    search.automaton.ForEachIn(window, [&](std::size_t start, std::size_t k) {
      const std::size_t end = start + search.list[k].size();
      if (k > entry && start < join && end > join) {
        closed_up[k].push_back({.first = where[start], .last = where[end - 1]});
      }
    });
  }
}

// Moves the kept bytes down over the removed ones.
void RemoveMarked(std::string& text, const RemovedBytes& removed) {
  std::size_t written = 0;
  for (std::size_t kept = removed.NextFrom(0, false); kept < text.size();) {
    const std::size_t end = removed.NextFrom(kept, true);
    std::memmove(text.data() + written, text.data() + kept, end - kept);
    written += end - kept;
    kept = removed.NextFrom(end, false);
  }
  text.resize(written);
}

// Building the automaton costs more than walking a short mail with it, and the list changes only
// when the user edits it: each thread keeps the one it built last.
const ListSearch& ListSearchFor(const std::vector<std::string>& list) {
  thread_local std::optional<ListSearch> search;
  if (!search || search->list != list) search.emplace(list);
  return *search;
}

// Every entry in list order over the places it occurs at, the bytes the entries before it removed
// marked in `removed_words`, what their removals closed up added as they go; then the kept bytes
// moved down.
void EraseInListOrder(std::string& text, const ListSearch& search,
                      const std::vector<std::vector<std::size_t>>& starts,
                      std::vector<std::uint64_t>& removed_words,
                      std::vector<std::vector<Place>>& closed_up, std::vector<Place>& taken) {
  const std::vector<std::string>& list = search.list;
  RemovedBytes removed(text.size(), removed_words);
  closed_up.resize(list.size());
  for (std::vector<Place>& places : closed_up) places.clear();
  bool any_taken = false;
  for (std::size_t k = 0; k < list.size(); ++k) {
    taken.clear();
    TakePlaces(text, list[k].size(), starts[k], closed_up[k], removed, taken);
    if (taken.empty()) continue;
    any_taken = true;
    if (search.longest_after[k] >= 2) FindClosedUp(text, search, k, taken, removed, closed_up);
  }
  if (any_taken) RemoveMarked(text, removed);
}

// When the places lie apart, list order cannot matter, and one pass over them in text order
// decides them all: a place's verdict reads its own bytes and the lead bytes before it back to the
// first byte that is not one, so places whose such stretches do not reach the place before (in
// the order of their ends, which then is also the order of their starts) are judged each on the
// text as found, and a removal can only bring a later entry about where the bytes on either side
// of it stand side by side in some entry. Fills `taken` (in order) and returns true when that
// holds; false, as soon as it does not, for the walk in list order.
bool TakeApartPlaces(std::string_view text, const ListSearch& search,
                     const std::vector<StringSetAutomaton::Occurrence>& found,
                     std::vector<Place>& taken) {
  std::size_t previous_last = kNone;
  for (const StringSetAutomaton::Occurrence& place : found) {
    std::size_t run_start = place.first;
    while (run_start > 0 && IsSjisLeadByte(static_cast<unsigned char>(text[run_start - 1]))) {
      --run_start;
    }
    // The byte before the run (or the text start) must come after the place before.
    if (previous_last != kNone && (run_start == 0 || run_start - 1 <= previous_last)) return false;
    previous_last = place.last;
    if ((place.first - run_start) % 2 != 0) continue;  // it starts on a trail byte
    if (place.first > 0 && place.last + 1 < text.size() &&
        search.pairs.test(ListSearch::PairOf(text[place.first - 1], text[place.last + 1]))) {
      return false;
    }
    taken.push_back({.first = place.first, .last = place.last});
  }
  return true;
}

// Moves the kept bytes down over `taken` (in order, apart).
void RemoveTaken(std::string& text, const std::vector<Place>& taken) {
  if (taken.empty()) return;
  std::size_t written = taken.front().first;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const std::size_t from = taken[i].last + 1;
    const std::size_t to = i + 1 < taken.size() ? taken[i + 1].first : text.size();
    std::memmove(text.data() + written, text.data() + from, to - from);
    written += to - from;
  }
  text.resize(written);
}

}  // namespace

void EraseListedStrings(std::string& text, const std::vector<std::string>& list) {
  // The room of the last call, kept per thread: asked for afresh for each text, it would cost page
  // faults of its own. Room a very long text needed is given back.
  struct Room {
    std::vector<StringSetAutomaton::Occurrence> found;
    std::vector<std::vector<std::size_t>> starts;
    std::vector<std::uint64_t> removed;
    std::vector<std::vector<Place>> closed_up;
    std::vector<Place> taken;
  };
  thread_local Room room;
  constexpr std::size_t kLongestKeptRoom = std::size_t{8} << 20;
  const ListSearch& search = ListSearchFor(list);
  search.automaton.FindAll(text, room.found);
  if (room.found.empty()) return;
  room.taken.clear();
  if (TakeApartPlaces(text, search, room.found, room.taken)) {
    RemoveTaken(text, room.taken);
  } else {
    room.starts.resize(list.size());
    for (std::vector<std::size_t>& starts : room.starts) starts.clear();
    for (const StringSetAutomaton::Occurrence& place : room.found) {
      room.starts[place.string].push_back(place.first);
    }
    EraseInListOrder(text, search, room.starts, room.removed, room.closed_up, room.taken);
  }
  if (text.size() > kLongestKeptRoom) room = Room{};
}

}  // namespace tovi
