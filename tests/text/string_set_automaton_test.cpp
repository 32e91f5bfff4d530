#include "text/string_set_automaton.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tovi {
namespace {

// Every place each string occurs at, overlapping ones included, found by std::string::find from
// every position.
std::vector<std::size_t> PlacesOf(const std::string& text, const std::string& s) {
  std::vector<std::size_t> places;
  if (s.empty()) return places;
  for (std::size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 1)) {
    places.push_back(at);
  }
  return places;
}

// FindAll's places, checked to come in the order of their ends, as a list of starts per string.
std::vector<std::vector<std::size_t>> FindAll(const std::vector<std::string>& strings,
                                              const std::string& text) {
  std::vector<StringSetAutomaton::Occurrence> found;
  std::vector<bool> occurs;
  EXPECT_TRUE(StringSetAutomaton(strings).FindAll(text, text.size() + 1, found, occurs));
  std::vector<std::vector<std::size_t>> starts(strings.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    const StringSetAutomaton::Occurrence& place = found[i];
    EXPECT_EQ(place.last + 1 - place.first, strings[place.string].size());
    if (i > 0) {
      EXPECT_LE(found[i - 1].last, place.last) << "place " << i;
    }
    starts[place.string].push_back(place.first);
  }
  for (std::size_t k = 0; k < strings.size(); ++k) {
    EXPECT_EQ(occurs[k], !starts[k].empty()) << "string " << k;
  }
  return starts;
}

// Against std::string::find, over texts short and long enough to be walked in stretches, with
// strings of a few bytes of a small alphabet (some of them prefixes or suffixes of others, some
// twice in the list) so that they occur at every place, across the stretches' borders included.
TEST(StringSetAutomatonTest, FindsEveryPlaceEachStringOccursAt) {
  std::uint32_t seed = 5;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  const std::string alphabet = "ab\x81\xA1";
  auto random_string = [&](std::size_t length) {
    std::string s(length, ' ');
    for (char& c : s) c = alphabet[next() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::string> strings;
    for (std::size_t k = next() % 6; k > 0; --k) {
      if (!strings.empty() && next() % 4 == 0) {
        const std::string& other = strings[next() % strings.size()];
        strings.push_back(next() % 2 == 0 ? other : other + random_string(1 + next() % 2));
      } else {
        strings.push_back(random_string(next() % 9));
      }
    }
    // Long strings are rare in random text: put some where a border may cut them.
    std::string text = random_string(next() % 1200);
    for (int planted = 0; planted < 3 && !strings.empty() && !text.empty(); ++planted) {
      const std::string& s = strings[next() % strings.size()];
      text.replace(next() % text.size(), s.size(), s);
    }
    const std::vector<std::vector<std::size_t>> starts = FindAll(strings, text);
    ASSERT_EQ(starts.size(), strings.size());
    for (std::size_t k = 0; k < strings.size(); ++k) {
      ASSERT_EQ(starts[k], PlacesOf(text, strings[k]))
          << "round " << round << " string " << testing::PrintToString(strings[k]) << " text size "
          << text.size();
    }
  }
}

// Past the limit, the places are no longer all kept, but every string that occurs is still marked,
// in whichever stretch it occurs.
TEST(StringSetAutomatonTest, PastTheLimitOnlyMarksWhatOccurs) {
  const std::vector<std::string> strings = {"ab", "cd", "zz", "b"};
  const StringSetAutomaton automaton(strings);
  const std::string text =
      std::string(600, 'x') + "ab" + std::string(300, 'x') + "cd" + std::string(400, 'x') + "ab";
  std::vector<StringSetAutomaton::Occurrence> found;
  std::vector<bool> occurs;
  for (std::size_t limit : {0u, 1u, 2u}) {
    EXPECT_FALSE(automaton.FindAll(text, limit, found, occurs)) << "limit " << limit;
    EXPECT_EQ(occurs, (std::vector<bool>{true, true, false, true})) << "limit " << limit;
  }
  EXPECT_TRUE(automaton.FindAll(text, 6, found, occurs));
  EXPECT_EQ(found.size(), 5u);
}

// Across joins: what straddles one is marked (and what lies right beside one may be), what lies
// far from every join is not.
TEST(StringSetAutomatonTest, MarksWhatStraddlesAJoin) {
  const std::vector<std::string> strings = {"abc", "xy", "q"};
  const StringSetAutomaton automaton(strings);
  const std::string text = "abcq" + std::string(20, '.') + "xy" + std::string(20, '.');
  std::vector<bool> occurs(strings.size(), false);
  automaton.MarkAcrossJoins(text, {2, 25}, occurs);
  EXPECT_EQ(occurs[0], true);
  EXPECT_EQ(occurs[1], true);
  std::vector<bool> none(strings.size(), false);
  automaton.MarkAcrossJoins(text, {12}, none);
  EXPECT_EQ(none, (std::vector<bool>{false, false, false}));
}

// Strings that hold every byte value leave no byte outside them: 257 classes would not fit a byte.
TEST(StringSetAutomatonTest, StringsHoldingEveryByte) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::vector<std::string> strings = {all, std::string("\xFF\x00", 2), "zz"};
  const std::string text = std::string(300, 'a') + all.substr(250) + std::string(2, '\0');
  std::vector<std::vector<std::size_t>> starts = FindAll(strings, text);
  EXPECT_EQ(starts, (std::vector<std::vector<std::size_t>>{{}, {text.size() - 3}, {}}));
  starts = FindAll(strings, all + std::string(1, '\0') + "zz");
  EXPECT_EQ(starts, (std::vector<std::vector<std::size_t>>{{0}, {255}, {257}}));
}

}  // namespace
}  // namespace tovi
