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
// Where the places lie apart, they are decided in one pass in text order and the kept bytes moved
// down once; otherwise each occurring entry in list order removes itself over what the entries
// before it left, as the step-by-step definition does.

namespace tovi {
namespace {

constexpr std::size_t kNone = std::string::npos;

// A place an entry occurs at, by the positions of its first and last byte.
struct Place {
  std::size_t first = 0;
  std::size_t last = 0;
};

// What the list's walks need, made once per list: the automaton and the pairs of bytes that stand
// side by side in some entry (a place can straddle a removal only if the bytes either side of it
// are such a pair).
struct ListSearch {
  explicit ListSearch(const std::vector<std::string>& list) : list(list), automaton(list) {
    for (const std::string& entry : list) {
      for (std::size_t i = 0; i + 1 < entry.size(); ++i) pairs.set(PairOf(entry[i], entry[i + 1]));
    }
  }
  static std::size_t PairOf(char first, char second) {
    return static_cast<unsigned char>(first) * 256u + static_cast<unsigned char>(second);
  }

  std::vector<std::string> list;
  StringSetAutomaton automaton;
  std::bitset<65536> pairs;
};

// Building the automaton costs more than walking a short mail with it, and the list changes only
// when the user edits it: each thread keeps the one it built last.
const ListSearch& ListSearchFor(const std::vector<std::string>& list) {
  thread_local std::optional<ListSearch> search;
  if (!search || search->list != list) search.emplace(list);
  return *search;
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
    // The byte before the run (or the text start) must come after the place before, so the walk
    // back need not go further, which keeps it linear over long runs of lead bytes.
    const std::size_t limit = previous_last == kNone ? 0 : previous_last + 1;
    std::size_t run_start = place.first;
    while (run_start > limit && IsSjisLeadByte(static_cast<unsigned char>(text[run_start - 1]))) {
      --run_start;
    }
    if (previous_last != kNone && run_start <= limit) return false;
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

// Each entry in list order over what the entries before it left: an entry that does not occur in
// the text as found can only come to occur where a removal closed the text up, so after each
// removal only the stretches around its joins are walked again.
void EraseInListOrder(std::string& text, const ListSearch& search, std::vector<bool>& occurs) {
  std::vector<std::size_t> joins;
  for (std::size_t k = 0; k < search.list.size(); ++k) {
    if (!occurs[k]) continue;
    joins.clear();
    SjisEraseAll(text, search.list[k], &joins);
    search.automaton.MarkAcrossJoins(text, joins, occurs);
  }
}

}  // namespace

void EraseListedStrings(std::string& text, const std::vector<std::string>& list) {
  // The room of the last call, kept per thread: asked for afresh for each text, it would cost page
  // faults of its own. Room a very long text needed is given back.
  struct Room {
    std::vector<StringSetAutomaton::Occurrence> found;
    std::vector<bool> occurs;
    std::vector<Place> taken;
  };
  thread_local Room room;
  constexpr std::size_t kLongestKeptRoom = std::size_t{8} << 20;
  // Places closer than this on average can hardly lie apart; they are only counted.
  constexpr std::size_t kFewestBytesPerPlace = 32;
  const ListSearch& search = ListSearchFor(list);
  const bool all_found = search.automaton.FindAll(text, text.size() / kFewestBytesPerPlace + 16,
                                                  room.found, room.occurs);
  room.taken.clear();
  if (all_found && TakeApartPlaces(text, search, room.found, room.taken)) {
    RemoveTaken(text, room.taken);
  } else {
    EraseInListOrder(text, search, room.occurs);
  }
  if (text.size() > kLongestKeptRoom) room = Room{};
}

}  // namespace tovi
