/*
 * Checks BuiltInFilter, a chain of optional removals and replacements on Shift_JIS text, step by
 * step and then with the steps combined. Most tests go through Filter, which converts UTF-8 to
 * Shift_JIS, lets a lambda switch options on, runs the chain and converts back. Tests on raw bytes
 * call BuiltInFilter directly. Several expectations hold only if the steps run in a fixed order,
 * so moving a step in the chain shows up here. The last tests cover the helpers around the
 * options: the repeated-string list, the two punctuation choices and the list of special
 * characters.
 */
#include "text/builtin_filter.h"

#include <gtest/gtest.h>

#include "text/code_page.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

// Runs the chain with only the steps `enable` switches on; texts are UTF-8 in and out.
template <typename Enable>
std::string Filter(std::string_view utf8, Enable enable) {
  BuiltInFilterOptions options;
  enable(options);
  return SjisToUtf8(BuiltInFilter(Utf8ToSjis(utf8), options));
}

// With the options at their defaults, only what the chain does unconditionally shows in the
// result.
auto Nothing = [](BuiltInFilterOptions&) {};

TEST(BuiltInFilterTest, CarriageReturnsAlwaysGo) {
  EXPECT_EQ(Filter("a\r\nb\r\n", Nothing), "a\nb\n");
  EXPECT_EQ(Filter("", Nothing), "");
}

// A quoted line loses its text but keeps its line break, so "a", ">b", "c" gives "a\n\nc\n". The
// same step ends the last line with a line break if it had none.
TEST(BuiltInFilterTest, QuotedLinesBecomeEmptyAndTheTextEndsWithALineBreak) {
  auto quoted = [](BuiltInFilterOptions& o) { o.delete_quoted_lines = true; };
  EXPECT_EQ(Filter("a\r\n>b\r\nc", quoted), "a\n\nc\n");
  EXPECT_EQ(Filter(" >x\n＞y", quoted), " >x\n＞y\n");  // only an ASCII ">" first
}

TEST(BuiltInFilterTest, TabsGo) {
  EXPECT_EQ(Filter("a\tb\t", [](BuiltInFilterOptions& o) { o.delete_tabs = true; }), "ab");
}

TEST(BuiltInFilterTest, RunsOfSevenOrMoreEqualCharacters) {
  // merge_repeats only changes what delete_repeats leaves of a run: one character with it, none
  // without it.
  auto merge = [](BuiltInFilterOptions& o) {
    o.delete_repeats = true;
    o.merge_repeats = true;
  };
  auto drop = [](BuiltInFilterOptions& o) { o.delete_repeats = true; };
  // Length is counted in characters, not bytes: six "あ" take 12 bytes and stay, while seven are a
  // run.
  struct Case {
    const char* text;
    const char* merged;
    const char* dropped;
  } cases[] = {
      {"x======y", "x======y", "x======y"},  // six stay
      {"x=======y", "x=y", "xy"},            // seven
      {"x==========y", "x=y", "xy"},
      {"あああああああい", "あい", "い"},
      {"ああああああい", "ああああああい", "ああああああい"},
      {"aabbbbbbbaa", "aabaa", "aaaa"},  // the run left behind is not joined with what follows
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Filter(c.text, merge), c.merged) << c.text;
    EXPECT_EQ(Filter(c.text, drop), c.dropped) << c.text;
  }
}

TEST(BuiltInFilterTest, RepeatedStringListEntriesAreRemovedInListOrder) {
  auto list = [](BuiltInFilterOptions& o) {
    o.delete_repeats = true;
    o.repeated_strings = {Sjis("--"), Sjis("■■"), Sjis("((")};
  };
  // The scan goes on behind a removed match, so "---" loses its first two hyphens and the third
  // stays.
  EXPECT_EQ(Filter("a---b", list), "a-b");
  EXPECT_EQ(Filter("■■■x", list), "■x");
  EXPECT_EQ(Filter("-((-", list), "--");  // a removal does not start the earlier entry again
  // "ソ" ends in 0x5C and "ー" is 0x81 0x5B: a match must start on a character boundary.
  auto brackets = [](BuiltInFilterOptions& o) {
    o.delete_repeats = true;
    o.repeated_strings = {"[["};
  };
  // The bytes are 81 5B 5B 5B. A plain byte search would match at offset 1 and cut "ー" in half;
  // the match has to be the one at offset 2, which leaves 81 5B.
  EXPECT_EQ(Filter("ー[[", brackets), "ー");
}

TEST(BuiltInFilterTest, BoxDrawingAndSpecialCharacters) {
  auto box = [](BuiltInFilterOptions& o) { o.delete_box_drawing = true; };
  EXPECT_EQ(Filter("┌─┐a│b╂", box), "ab");
  auto special = [](BuiltInFilterOptions& o) { o.delete_special = true; };
  EXPECT_EQ(Filter("∈∋⊆⊇∪∩∧∨￢⇒⇔∀∃∠⊥⌒∂∇≡≒≪≫√∽∝∵∫∬Å‰♯♭♪†‡¶◯x", special), "x");
  // "⊂" and "⊃" are not in the removed set, although "⊆" and "⊇" are.
  EXPECT_EQ(Filter("⊂⊃∮∑∟⊿", special), "⊂⊃");
  // The 0x87 row holds NEC symbols that come in through code page 932 only.
  EXPECT_EQ(
      BuiltInFilter("\x87\x90\x87\x9C\x87\x9Dz", BuiltInFilterOptions{.delete_special = true}),
      "\x87\x9Dz");
}

TEST(BuiltInFilterTest, UrlsRunToASpaceOrAHighByte) {
  auto urls = [](BuiltInFilterOptions& o) { o.delete_urls = true; };
  // The letters "http" in either case are enough to start a URL, which also covers https. The
  // space that ends it stays, hence two spaces in "see  now". Tabs and line feeds do not end it:
  // in the third row the URL swallows "\nnext" up to the space.
  struct Case {
    const char* text;
    const char* filtered;
  } cases[] = {
      {"see http://a.example/x?y=1 now", "see  now"},
      {"HTTP://A.EXAMPLE/ and https://b.example/", " and "},
      {"http://a\nnext line", " line"},
      {"urlhttp://x漢字", "url漢字"},
      {"http://a\thttp://b", ""},
      {"no url here: htt p", "no url here: htt p"},
      {"HtTp", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Filter(c.text, urls), c.filtered) << c.text;
  // The box-drawing and special-character steps run first, so the letters they leave side by
  // side spell a URL, and one they remove inside a URL does not end it.
  auto urls_after_box = [](BuiltInFilterOptions& o) {
    o.delete_urls = true;
    o.delete_box_drawing = true;
    o.delete_special = true;
  };
  const Case after_box[] = {
      {"aH─T┌t∀P:/┃/x─y b", "a b"},
      {"h∀ttp://a∀b漢", "漢"},
      {"ht─x─tp", "htxtp"},
  };
  for (const Case& c : after_box) EXPECT_EQ(Filter(c.text, urls_after_box), c.filtered) << c.text;
}

TEST(BuiltInFilterTest, SpacesUnlessTheMailDisabledTheSpaceStep) {
  auto spaces = [](BuiltInFilterOptions& o) { o.delete_spaces = true; };
  EXPECT_EQ(Filter("a b　c", spaces), "abc");
  // This option narrows the space step but does not switch it off: the ASCII space stays and the
  // full-width one still goes.
  auto keep_half_width = [](BuiltInFilterOptions& o) {
    o.delete_spaces = true;
    o.keep_half_width_spaces = true;
  };
  EXPECT_EQ(Filter("a b　c", keep_half_width), "a bc");
}

TEST(BuiltInFilterTest, FullStopsAndPunctuation) {
  auto stop = [](BuiltInFilterOptions& o) { o.delete_full_stops = true; };
  auto convert = [](BuiltInFilterOptions& o) { o.convert_punctuation = true; };
  auto both = [](BuiltInFilterOptions& o) {
    o.delete_full_stops = true;
    o.convert_punctuation = true;
  };
  EXPECT_EQ(Filter("あ。い、う。", stop), "あい、う");
  EXPECT_EQ(Filter("あ。い、う。", convert), "あ．い，う．");
  // With both options set, a full stop is deleted and not converted, while "、" still becomes "，".
  EXPECT_EQ(Filter("あ。い、う。", both), "あい，う");
}

TEST(BuiltInFilterTest, HalfWidthRunsWithTheJPhoneOptimisation) {
  auto plain = [](BuiltInFilterOptions& o) { o.half_width = true; };
  auto jphone = [](BuiltInFilterOptions& o) {
    o.half_width = true;
    o.keep_short_full_width = true;
  };
  EXPECT_EQ(Filter("ＡＢＣ", plain), "ABC");
  EXPECT_EQ(Filter("ＡＢＣＤＥＦ", plain), "ABCDEF");
  EXPECT_EQ(Filter("ＡＢＣ", jphone), "ＡＢＣ");
  EXPECT_EQ(Filter("ＡＢＣＤＥ", jphone), "ＡＢＣＤＥ");  // 10 bytes stay
  // Six characters are 12 bytes, over the 10 that stay full-width, so the whole run is converted.
  EXPECT_EQ(Filter("ＡＢＣＤＥＦ", jphone), "ABCDEF");
  EXPECT_EQ(Filter("ｘ＝１＋２￥”’～", plain), "x=1+2\\\"'~");
  // Katakana and spaces are not in the set; the last character always survives.
  EXPECT_EQ(Filter("ア　Ｚ", plain), "ア　Z");
  EXPECT_EQ(Filter("ＺあＺ", plain), "ZあZ");
  EXPECT_EQ(Filter("Ｚx", plain), "Zx");
  // A run far beyond 1024 bytes is converted whole.
  std::string long_run;
  for (int i = 0; i < 1000; ++i) long_run += "Ａ";
  EXPECT_EQ(Filter(long_run, plain), std::string(1000, 'A'));
}

TEST(BuiltInFilterTest, LineBreaksFollowTheChoice) {
  struct Case {
    const char* choice;
    const char* filtered;
  } cases[] = {
      {"削除する", "ab"},    {"■に置換え", "a■b■"}, {"|に置換え", "a|b|"},
      {".に置換え", "a.b."}, {"◆に置換え", "a◆b◆"}, {"ほかの文字", "a\nb\n"},
  };
  for (const Case& c : cases) {
    // The choice is matched by its Shift_JIS label. A label that is not known leaves the line
    // feeds in place, as the last row shows. "\r\n" and "\n" give the same result because the
    // carriage returns are gone by then.
    EXPECT_EQ(Filter("a\r\nb\n",
                     [&](BuiltInFilterOptions& o) {
                       o.convert_line_breaks = true;
                       o.line_break_choice = Utf8ToSjis(c.choice);
                     }),
              c.filtered)
        << c.choice;
  }
}

TEST(BuiltInFilterTest, EveryStepInOrderOnOneMail) {
  BuiltInFilterOptions options{
      .delete_quoted_lines = true,
      .delete_tabs = true,
      .delete_repeats = true,
      .merge_repeats = true,
      .repeated_strings = {Sjis("--")},
      .delete_box_drawing = true,
      .delete_special = true,
      .delete_urls = true,
      .delete_spaces = true,
      .delete_full_stops = false,
      .convert_punctuation = true,
      .half_width = true,
      .keep_short_full_width = false,
      .convert_line_breaks = true,
      .line_break_choice = Sjis("■に置換え"),
  };
  const std::string mail = Utf8ToSjis(
      "> quoted\r\n"
      "こんにちは。\tＴＯＶＩです、\r\n"
      "--------\r\n"
      "┏━━┓ ∀x http://example.com/ ＯＫ\r\n");
  // The quoted line shrinks to its line break, the first "■". The eight hyphens merge into one
  // before the list is applied, so "--" finds nothing; the other way round they would vanish
  // entirely. "。" becomes "．" and then ".", so punctuation is converted ahead of the half-width
  // step.
  EXPECT_EQ(SjisToUtf8(BuiltInFilter(mail, options)), "■こんにちは.TOVIです,■-■xOK■");
}

TEST(BuiltInFilterTest, BadInputGivesDefinedResults) {
  // The quoted-lines step appends a line break and the line-break choice deletes it again, which
  // is why "x" comes back as "x".
  BuiltInFilterOptions every{.delete_quoted_lines = true,
                             .delete_tabs = true,
                             .delete_repeats = true,
                             .merge_repeats = true,
                             .repeated_strings = {"--"},
                             .delete_box_drawing = true,
                             .delete_special = true,
                             .delete_urls = true,
                             .delete_spaces = true,
                             .delete_full_stops = true,
                             .convert_punctuation = false,
                             .half_width = true,
                             .keep_short_full_width = false,
                             .convert_line_breaks = true,
                             .line_break_choice = Sjis("削除する")};
  struct Case {
    std::string text;
    std::string filtered;
  } cases[] = {
      {"x", "x"},
      {"\x82", "\x82"},  // a lead byte cut off by the end
      {"a" + Sjis("Ａ") + "\x82", "aA\x82"},
      {std::string("a\0b\x1B", 4), std::string("a\0b\x1B", 4)},  // NUL and a lone ESC stay
      {std::string(3 << 20, 'x'), "x"},                          // megabytes without a line break
      {"http" + std::string(1 << 20, '/'), ""},
  };
  for (const Case& c : cases) {
    // This calls the chain directly because a round trip through UTF-8 would turn a cut lead byte
    // into "〓" and hide what the chain did with it.
    EXPECT_EQ(BuiltInFilter(c.text, every), c.filtered) << c.text.size();
  }
  // Every byte value, twice over, in one text.
  std::string all;
  for (int round = 0; round < 2; ++round) {
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  }
  std::string filtered = BuiltInFilter(all, every);
  // The result as a whole is not pinned. Only the line breaks are certain to be gone, whatever
  // bytes stand around them.
  EXPECT_EQ(filtered.find('\r'), std::string::npos);
  EXPECT_EQ(filtered.find('\n'), std::string::npos);
}

TEST(RepeatedStringListTest, AddRefusesDuplicatesAndEmptyText) {
  std::vector<std::string> list = {"##", "--", "=="};
  std::string field = "**";
  EXPECT_EQ(AddRepeatedString(list, field), AddRepeatedResult::kAdded);
  // The new entry lands in byte order, "**" (0x2A) between "##" (0x23) and "--" (0x2D), not at the
  // end.
  EXPECT_EQ(list, (std::vector<std::string>{"##", "**", "--", "=="}));
  EXPECT_TRUE(field.empty());
  field = "ab";
  list.push_back("xx");
  EXPECT_EQ(AddRepeatedString(list, field), AddRepeatedResult::kAdded);
  field = "AB";
  // The comparison ignores letter case, so "AB" collides with "ab". The refused text is cleared
  // from the field too, which makes the next call see an empty field.
  EXPECT_EQ(AddRepeatedString(list, field), AddRepeatedResult::kDuplicate);
  EXPECT_TRUE(field.empty());
  EXPECT_EQ(AddRepeatedString(list, field), AddRepeatedResult::kEmpty);
  EXPECT_EQ(list.size(), 6u);
  RemoveRepeatedString(list, 0);
  // Indexes outside the list are ignored: of the three calls only the first removes an entry,
  // taking the size from 6 to 5.
  RemoveRepeatedString(list, -1);
  RemoveRepeatedString(list, 99);
  EXPECT_EQ(list.front(), "**");
  EXPECT_EQ(list.size(), 5u);
}

// Switching one option off switches the other on, so these setters leave exactly one of them set.
// BuiltInFilter itself accepts both together.
TEST(PunctuationChoiceTest, TheTwoOptionsExcludeEachOther) {
  EXPECT_TRUE(SetFullStopDeletion(true).delete_full_stops);
  EXPECT_FALSE(SetFullStopDeletion(true).convert_punctuation);
  EXPECT_TRUE(SetFullStopDeletion(false).convert_punctuation);
  EXPECT_TRUE(SetPunctuationConversion(true).convert_punctuation);
  EXPECT_FALSE(SetPunctuationConversion(true).delete_full_stops);
  EXPECT_TRUE(SetPunctuationConversion(false).delete_full_stops);
}

TEST(SpecialCharacterListTest, ListsTheRemovedCharacters) {
  const std::string text = SjisToUtf8(SpecialCharacterListText());
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind("削除する文字の一覧表\r\r∈ ∋", 0), 0u);
  EXPECT_NE(text.find("\rÅ ‰ ♯ ♭ ♪ † ‡ ¶ ◯\r"), std::string::npos);
}

}  // namespace
}  // namespace tovi
