// The built-in filter against a literal transcription of its steps (repeated global replaces,
// delete-and-look-again loops), on random texts: the fast, fused passes must give the same
// bytes.

#include <gtest/gtest.h>

#include <cstdint>

#include "text/builtin_filter.h"
#include "text/half_width.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

// Controls and the space go byte by byte, wherever they stand.
std::string RemoveByte(const std::string& text, char byte) {
  std::string out;
  for (char c : text) {
    if (c != byte) out += c;
  }
  return out;
}

std::string Code(unsigned code) {
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

void EraseRuns(std::string& text, bool merge) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = SjisCharLength(text, pos);
    const std::string c = text.substr(pos, length);
    int copies = 0;
    while (text.compare(pos + length * (copies + 1), length, c) == 0 &&
           pos + length * (copies + 2) <= text.size()) {
      ++copies;
    }
    if (copies >= 6) {
      text.erase(pos, length * (copies + 1));
      if (merge) {
        text.insert(pos, c);
        pos += length;
      }
    } else {
      pos += length;
    }
  }
}

void EraseUrls(std::string& text) {
  for (std::size_t at; (at = SjisFindNoCase(text, "HTTP")) != std::string::npos;) {
    std::size_t end = at;
    while (end < text.size()) {
      const unsigned char b = static_cast<unsigned char>(text[end]);
      if (b == ' ' || b > 'z' || IsSjisLeadByte(b)) break;
      ++end;
    }
    text.erase(at, end - at);
  }
}

void ConvertRuns(std::string& text, bool keep_short) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i;
    while (SjisCharLength(text, end) == 2 && IsConvertibleFullWidth(text[end], text[end + 1])) {
      end += 2;
    }
    if (end == i) {
      out += text.substr(i, SjisCharLength(text, i));
      i += SjisCharLength(text, i);
    } else {
      const std::string run = text.substr(i, end - i);
      out += keep_short && run.size() <= 10 ? run : FullToHalf(run);
      i = end;
    }
  }
  text = out;
}

std::string Reference(std::string text, const BuiltInFilterOptions& o, bool keep_spaces) {
  if (o.delete_quoted_lines) {
    std::vector<std::string> lines = SplitLines(text);
    for (auto& line : lines) {
      if (!line.empty() && line[0] == '>') line.clear();
    }
    text = JoinLines(lines);
  }
  text = RemoveByte(text, '\r');
  if (o.delete_tabs) text = RemoveByte(text, '\t');
  if (o.delete_repeats) {
    EraseRuns(text, o.merge_repeats);
    for (const auto& entry : o.repeated_strings) text = SjisReplaceAll(text, entry, "");
  }
  if (o.delete_box_drawing) {
    for (unsigned code = 0x849F; code <= 0x84BE; ++code)
      text = SjisReplaceAll(text, Code(code), "");
  }
  if (o.delete_special) {
    for (auto [low, high] : {std::pair{0x81B8u, 0x81BBu},
                             {0x81BEu, 0x81BFu},
                             {0x81C0u, 0x81CEu},
                             {0x81DAu, 0x81E8u},
                             {0x81F0u, 0x81F7u},
                             {0x81FCu, 0x81FCu},
                             {0x8790u, 0x879Cu}}) {
      for (unsigned code = low; code <= high; ++code) text = SjisReplaceAll(text, Code(code), "");
    }
  }
  if (o.delete_urls) EraseUrls(text);
  if (o.delete_spaces) {
    if (!keep_spaces) text = RemoveByte(text, ' ');
    text = SjisReplaceAll(text, Sjis("　"), "");
  }
  if (o.delete_full_stops) text = SjisReplaceAll(text, Sjis("。"), "");
  if (o.convert_punctuation) {
    text = SjisReplaceAll(text, Sjis("。"), Sjis("．"));
    text = SjisReplaceAll(text, Sjis("、"), Sjis("，"));
  }
  if (o.half_width) ConvertRuns(text, o.keep_short_full_width);
  if (o.convert_line_breaks) {
    for (auto [item, mark] : {std::pair{"削除する", ""},
                              {"■に置換え", "■"},
                              {"|に置換え", "|"},
                              {".に置換え", "."},
                              {"◆に置換え", "◆"}}) {
      if (o.line_break_choice != Sjis(item)) continue;
      std::string out;
      for (char c : text) out += c == '\n' ? Sjis(mark) : std::string(1, c);
      text = out;
    }
  }
  return text;
}

// Every switch of the filter from one bit of `bits` each (the list and the line-break choice
// are left to the caller).
BuiltInFilterOptions OptionsFromBits(std::uint32_t bits) {
  auto on = [bits](int bit) { return ((bits >> bit) & 1) != 0; };
  BuiltInFilterOptions options;
  options.delete_quoted_lines = on(0);
  options.delete_tabs = on(1);
  options.delete_repeats = on(2);
  options.merge_repeats = on(3);
  options.delete_box_drawing = on(4);
  options.delete_special = on(5);
  options.delete_urls = on(6);
  options.delete_spaces = on(7);
  options.delete_full_stops = on(8);
  options.convert_punctuation = on(9);
  options.half_width = on(10);
  options.keep_short_full_width = on(11);
  options.convert_line_breaks = on(12);
  options.keep_half_width_spaces = on(13);
  return options;
}

TEST(BuiltInFilterReferenceTest, FusedPassesGiveTheStepByStepResult) {
  std::vector<std::string> pieces = {"a",  "h",  "t", "p", "HTTP", "http://x", " ",    "\t",
                                     "\r", "\n", ">", "-", "=",    "\x82",     "\x5C", "\x81"};
  for (const char* utf8 :
       {"■", "□", "─", "┃", "∀", "⊂", "。", "、", "　", "Ａ", "１", "ア", "漢", "ソ", "ー", "～"}) {
    pieces.push_back(Sjis(utf8));
  }
  std::uint32_t seed = 7;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = next() % 14;
    for (int i = 0; i < count; ++i) {
      const std::string& piece = pieces[next() % pieces.size()];
      const int repeat = next() % 4 == 0 ? 1 + next() % 9 : 1;
      for (int r = 0; r < repeat; ++r) text += piece;
    }
    BuiltInFilterOptions options = OptionsFromBits(next());
    options.repeated_strings = {"--", Sjis("■■"), Sjis("■□"), "=\x81"};
    options.line_break_choice = Sjis("◆に置換え");
    const std::string expected = Reference(text, options, options.keep_half_width_spaces);
    ASSERT_EQ(BuiltInFilter(text, options), expected) << "round " << round;
  }
}

// Every step on at once over longer random texts made mostly of the bytes where double-byte
// boundaries decide: lead bytes alone (either end of both lead ranges), trail bytes that look like
// ASCII, spaces, tabs and line breaks that a removal can pair with a stray lead byte, and the
// characters each step acts on.
TEST(BuiltInFilterReferenceTest, EveryStepOnRandomShiftJisText) {
  std::vector<std::string> pieces = {
      "a",    "h",    "H",    "T",    "t",    "P",    "p",       "HTTP", "http://x/", " ",
      "\t",   "\r",   "\n",   "\r\n", ">",    "-",    "=",       "#",    "@",         "\\",
      "[",    "|",    "~",    "z",    "{",    "0",    "\x81",    "\x9F", "\xE0",      "\xFC",
      "\x80", "\xA0", "\xDF", "\xFD", "\x84", "\x87", "\x81\x40"};
  for (const char* utf8 :
       {"■",  "□",  "─",  "┃",  "┌",  "∀",  "∈",  "♪",  "①",  "。", "、", "　", "Ａ",
        "ｚ", "１", "！", "￥", "ア", "ガ", "漢", "ソ", "ー", "～", "☆",  "ｱ"}) {
    pieces.push_back(Sjis(utf8));
  }
  const std::vector<std::string> choices = {Sjis("削除する"),  Sjis("■に置換え"), Sjis("|に置換え"),
                                            Sjis(".に置換え"), Sjis("◆に置換え"), "?"};
  std::uint32_t seed = 19;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int count = static_cast<int>(next() % 60);
    for (int i = 0; i < count; ++i) {
      const std::string& piece = pieces[next() % pieces.size()];
      const int repeat = next() % 5 == 0 ? 1 + static_cast<int>(next() % 9) : 1;
      for (int r = 0; r < repeat; ++r) text += piece;
    }
    const std::uint32_t bits = next();
    auto on = [bits](int bit) { return ((bits >> bit) & 1) != 0; };
    BuiltInFilterOptions options;
    options.delete_quoted_lines = true;
    options.delete_tabs = true;
    options.delete_repeats = true;
    options.merge_repeats = on(0);
    options.repeated_strings = {"--", Sjis("■■"), "=\x81", "\x81=", " h", Sjis("□") + "T"};
    options.delete_box_drawing = true;
    options.delete_special = true;
    options.delete_urls = true;
    options.delete_spaces = true;
    options.delete_full_stops = on(1);
    options.convert_punctuation = !on(1);
    options.half_width = true;
    options.keep_short_full_width = on(2);
    options.convert_line_breaks = true;
    options.line_break_choice = choices[(bits >> 3) % choices.size()];
    options.keep_half_width_spaces = on(6);
    ASSERT_EQ(BuiltInFilter(text, options), Reference(text, options, on(6)))
        << "round " << round << " text " << testing::PrintToString(text);
  }
}

// Texts of a few hundred bytes with long runs of characters the late steps leave alone (ASCII,
// kana, kanji, kanji whose trail byte looks like ASCII) between ones they act on, so that every
// kind of character falls at every offset of a block of 16, 32 or 64 bytes, as a walk that takes
// blocks at a time would meet them: a double-byte character cut by a block edge, runs of spaces
// and box characters crossing edges, a lead byte as the text's last byte; and the line breaks,
// tabs and quoted lines the first copy and the line-break step look for a block at a time.
TEST(BuiltInFilterReferenceTest, LateStepsAcrossBlockEdges) {
  std::vector<std::string> pieces = {
      "a",        "h",        "H",        "ttp",      "http://x/", " ",        "  ",
      "\n",       "x",        "-",        "\x81",     "\x82",      "\x84",     "\x87",
      "\xE0",     "\xFC",     "\x80",     "\xA0",     "\xDF",      "\xFD",     "\x82\x20",
      "\x81\x20", "\x88\x20", "\x82\x9A", "\x82\x9B", "\x82\x4E",  "\x82\x4F", "\x84\x9E",
      "\x84\xBF", "\x87\x8F", "\x87\x9D", "\r",       "\r\n",      "\t",       ">"};
  for (const char* utf8 : {"■",  "─",  "┃",  "∀",  "♪",  "①",  "。", "、", "　", "Ａ", "ｚ",
                           "１", "（", "￥", "ア", "ソ", "ー", "漢", "あ", "ん", "ｱ",  "☆"}) {
    pieces.push_back(Sjis(utf8));
  }
  // Long runs of what passes untouched (with spaces kept), a run of one piece at a time; and of
  // what only the half-width conversion changes, alone and taking turns with plain characters.
  const std::vector<std::string> plain = {
      "abcdefgh",   Sjis("ひらがな"), Sjis("カタカナソ"),       Sjis("漢字表"),
      "0123456789", Sjis("ｱｲｳｴｵ"),    Sjis("ＡＢＣ１２３（）"), Sjis("Ａあ１漢ｚ")};
  std::uint32_t seed = 23;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int round = 0; round < 3000; ++round) {
    std::string text(next() % 40, 'q');  // moves everything after it across the block edges
    const int count = static_cast<int>(next() % 30);
    for (int i = 0; i < count; ++i) {
      if (next() % 3 == 0) {
        const std::string& run = plain[next() % plain.size()];
        for (int r = static_cast<int>(next() % 12); r > 0; --r) text += run;
      } else {
        const std::string& piece = pieces[next() % pieces.size()];
        const int repeat = next() % 4 == 0 ? 1 + static_cast<int>(next() % 40) : 1;
        for (int r = 0; r < repeat; ++r) text += piece;
      }
    }
    if (next() % 4 == 0) text += pieces[10 + next() % 6];  // a lead byte last
    const std::uint32_t bits = next();
    BuiltInFilterOptions options = OptionsFromBits(bits);
    options.delete_repeats = false;
    options.line_break_choice = Sjis(((bits >> 14) & 1) != 0 ? "■に置換え" : "|に置換え");
    ASSERT_EQ(BuiltInFilter(text, options),
              Reference(text, options, options.keep_half_width_spaces))
        << "round " << round << " text " << testing::PrintToString(text);
  }
}

// Several listed entries that overlap, share prefixes and spell one another once an earlier one
// closes the text up ("-##-" without "##" is "--"), over texts of the same few characters, with
// lead bytes and ASCII-looking trail bytes among them so that boundaries matter.
TEST(BuiltInFilterReferenceTest, ListedEntriesApplyInListOrderOverEachOthersRemovals) {
  const std::vector<std::string> pieces = {"-",       "#",        "=",       "a", "\x81",
                                           "\x5C",    "[",        "\n",      " ", Sjis("■"),
                                           Sjis("□"), Sjis("ソ"), Sjis("ー")};
  std::uint32_t seed = 11;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  auto random_text = [&](int max_pieces) {
    std::string text;
    const int count = static_cast<int>(next() % max_pieces);
    for (int i = 0; i < count; ++i) text += pieces[next() % pieces.size()];
    return text;
  };
  for (int round = 0; round < 6000; ++round) {
    BuiltInFilterOptions options;
    options.delete_repeats = true;
    const int entries = 1 + static_cast<int>(next() % 7);
    for (int e = 0; e < entries; ++e) {
      std::string entry = random_text(4);
      if (entry.empty()) entry = pieces[next() % pieces.size()];
      options.repeated_strings.push_back(entry);
    }
    const std::uint32_t bits = next();
    auto on = [bits](int bit) { return ((bits >> bit) & 1) != 0; };
    options.merge_repeats = on(0);
    options.delete_spaces = on(1);
    options.half_width = on(2);
    const std::string text = random_text(40);
    ASSERT_EQ(BuiltInFilter(text, options), Reference(text, options, false))
        << "round " << round << " text " << testing::PrintToString(text);
  }
}

// Texts of a few hundred to a few thousand bytes, long enough to be searched in stretches side by
// side, where the listed entries occur every few characters: entries that overlap one another or
// themselves, that are prefixes of others, that appear twice in the list, that start with a byte
// which is often a trail byte, and that come to occur (or stop occurring) only as earlier entries
// close the text up.
TEST(BuiltInFilterReferenceTest, ListedEntriesOverLongTexts) {
  const std::vector<std::string> pieces = {
      "-", "#",  "=",       "a",       "\x81",     "\x83",     "[",        "\x5C",
      " ", "\n", Sjis("■"), Sjis("□"), Sjis("ソ"), Sjis("ー"), Sjis("表"), "\xE0"};
  const std::vector<std::string> filler = {"abcdefgh", Sjis("ひらがな"), Sjis("漢字表示"),
                                           "0123456789"};
  std::uint32_t seed = 29;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  auto random_pieces = [&](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += pieces[next() % pieces.size()];
    return text;
  };
  for (int round = 0; round < 1500; ++round) {
    BuiltInFilterOptions options;
    options.delete_repeats = true;
    options.merge_repeats = next() % 2 == 0;
    for (int e = 1 + static_cast<int>(next() % 8); e > 0; --e) {
      const bool again = !options.repeated_strings.empty() && next() % 8 == 0;
      if (again) {
        options.repeated_strings.push_back(
            options.repeated_strings[next() % options.repeated_strings.size()]);
      } else if (!options.repeated_strings.empty() && next() % 4 == 0) {
        // An entry that starts or ends with another one.
        const std::string& other =
            options.repeated_strings[next() % options.repeated_strings.size()];
        options.repeated_strings.push_back(next() % 2 == 0 ? other + random_pieces(1)
                                                           : random_pieces(1) + other);
      } else {
        options.repeated_strings.push_back(random_pieces(1 + static_cast<int>(next() % 3)));
      }
    }
    if (next() % 16 == 0) options.repeated_strings.push_back("");
    std::string text;
    for (int target = 256 + static_cast<int>(next() % 3000);
         static_cast<int>(text.size()) < target;) {
      if (next() % 4 == 0) {
        text += filler[next() % filler.size()];
      } else {
        text += random_pieces(1 + static_cast<int>(next() % 3));
      }
    }
    ASSERT_EQ(BuiltInFilter(text, options), Reference(text, options, false))
        << "round " << round << " list " << testing::PrintToString(options.repeated_strings)
        << " text " << testing::PrintToString(text);
  }
}

TEST(BuiltInFilterReferenceTest, ListedEntriesTable) {
  struct Case {
    std::string text;
    std::vector<std::string> list;
    std::string expected;
  };
  std::vector<Case> cases = {
      {"-##-", {"##", "--"}, ""},
      {"-##-", {"--", "##"}, "--"},
      {"a-#=#-b", {"=", "##", "--"}, "ab"},
      {"a-#=#-b", {"--", "##", "="}, "a-##-b"},
      {"xx###yy", {"##", "x#y"}, "xy"},
      {Sjis("ソ[[ー"), {"\x5C[", "[["}, Sjis("ソー")},
      {"==\x81=", {"\x81=", "=="}, ""},
      // "--" comes to occur when "#" goes, but "-y" has taken its second byte by then.
      {"x-#-y", {"#", "-y", "--"}, "x-"},
      {"x-#-y", {"#", "--", "-y"}, "xy"},
      // A match that a removal closes up does not start on a trail byte, but does after ASCII.
      {"x\x83\x5C#[", {"#", "\x5C["}, "x\x83\x5C["},
      {"xa\x5C#[", {"#", "\x5C["}, "xa"},
      // The lead bytes before a match are counted across a removal.
      {"\x81\x81#\x81=", {"#", "\x81="}, "\x81\x81"},
      {"\x81\x81#\x81\x81=", {"#", "\x81="}, "\x81\x81\x81\x81="},
      // The count stops at the end of the entry's previous match, so the lead byte left after
      // it pairs with the next match's first byte.
      {"a\x81\x81"
       "a\x81",
       {"a\x81"},
       "\x81"
       "a\x81"},
      // A place that overlaps one of an entry before it, and one whose lead bytes before it are
      // fewer by one once an entry before it has removed a lead byte among them.
      {"xabcx", {"bc", "ab"}, "xax"},
      {"x\x82\x81\x81\x81"
       "c",
       {"\x82",
        "\x81"
        "c"},
       "x\x81\x81"},
      // Entries that are prefixes of one another, each closing the text up for the next.
      {"--#--##-", {"#", "--", "-"}, ""},
      {"a-ab", {"-", "ab", "aab"}, "a"},
      {"a-ab", {"-", "aab", "ab"}, ""},
  };
  // Places that lie apart but too close together to be kept one by one.
  std::string dense;
  for (int i = 0; i < 200; ++i) dense += "a-";
  cases.push_back({dense, {"-"}, std::string(200, 'a')});
  for (const Case& c : cases) {
    BuiltInFilterOptions options;
    options.delete_repeats = true;
    options.repeated_strings = c.list;
    EXPECT_EQ(BuiltInFilter(c.text, options), c.expected) << testing::PrintToString(c.text);
    EXPECT_EQ(Reference(c.text, options, false), c.expected) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace tovi
