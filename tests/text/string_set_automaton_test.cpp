#include "text/string_set_automaton.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tovi {
namespace {

// Against std::string_view::find, over texts short and long enough to be walked in stretches,
// with strings of a few bytes of a small alphabet so that they occur at every place, across the
// stretches' borders included.
TEST(StringSetAutomatonTest, MarksTheStringsThatOccur) {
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
    for (std::size_t k = next() % 6; k > 0; --k) strings.push_back(random_string(next() % 9));
    // Long strings are rare in random text: put some where a border may cut them.
    std::string text = random_string(next() % 1200);
    if (!strings.empty() && !text.empty()) {
      const std::string& planted = strings[next() % strings.size()];
      text.replace(next() % text.size(), planted.size(), planted);
    }
    const StringSetAutomaton automaton(strings);
    std::vector<bool> found(strings.size(), false);
    automaton.MarkOccurring(text, found);
    for (std::size_t k = 0; k < strings.size(); ++k) {
      const bool occurs = !strings[k].empty() && text.find(strings[k]) != std::string::npos;
      ASSERT_EQ(found[k], occurs) << "round " << round << " string "
                                  << testing::PrintToString(strings[k]) << " text size "
                                  << text.size();
    }
  }
}

// Strings that hold every byte value leave no byte outside them: 257 classes would not fit a byte.
TEST(StringSetAutomatonTest, StringsHoldingEveryByte) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::vector<std::string> strings = {all, std::string("\xFF\x00", 2), "zz"};
  const std::string text = std::string(300, 'a') + all.substr(250) + std::string(2, '\0');
  std::vector<bool> found(strings.size(), false);
  StringSetAutomaton(strings).MarkOccurring(text, found);
  EXPECT_EQ(found, (std::vector<bool>{false, true, false}));
  std::vector<bool> all_found(strings.size(), false);
  StringSetAutomaton(strings).MarkOccurring(all + std::string(1, '\0') + "zz", all_found);
  EXPECT_EQ(all_found, (std::vector<bool>{true, true, true}));
}

}  // namespace
}  // namespace tovi
