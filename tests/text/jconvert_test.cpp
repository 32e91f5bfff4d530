/*
 * Pins down how text is recognised as JIS, EUC-JP or Shift_JIS and converted between them,
 * including half-width kana, escapes, NULs and characters cut off by the end. ConvertCode detects
 * the source code first and then picks a routine, so its tests need text that DetectCode can
 * settle, while the tests of the single routines call them directly. Most expectations are exact
 * bytes; the last test compares the same functions with iconv on a corpus generated at run time.
 */
#include "text/jconvert.h"

#include <gtest/gtest.h>

#include "support/iconv_reference.h"

#include <optional>

#include "text/sjis_literal.h"

namespace tovi {
namespace {

// Building from byte values keeps a 0x00 inside the text and avoids hex escapes that would swallow
// a following letter such as 'a'.
std::string B(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

TEST(DetectCodeTest, EachBranchDecidesAsDocumented) {
  // Longer than the 512-byte pre-scan, so the BEL placed after it can be found by the main scan
  // only. The "x" behind that BEL is needed too, since the last byte of a text is never examined
  // as the start of a character.
  const std::string pad(600, 'a');
  struct Case {
    const char* name;
    std::string text;
    CodeKind kind;
  } cases[] = {
      {"empty", "", kcAscii},
      {"one byte is never examined", B({0xFF}), kcAscii},
      {"one high byte", B({0x82}), kcAscii},
      {"plain ASCII with TAB", "a\tb\r\n", kcAscii},
      {"BEL in the pre-scan",
       "ab\x07"
       "cd",
       kcBinary},
      {"0xFF in the pre-scan", B({'a', 0xFF, 'b'}), kcBinary},
      {"last byte is not pre-scanned", B({'a', 'b', 0x07}), kcAscii},
      {"BEL after 512 bytes, found by the main scan", pad + "\x07" + "x", kcBinary},
      {"JIS", "x\x1B$Bxx\x1B(J", kcJis},
      {"old JIS", "\x1B$@xx", kcOldJis},
      {"ESC $ cut off at the end", "ab\x1B$", kcAscii},
      {"ESC ( decides nothing", "\x1B(Jab", kcAscii},
      {"JIS escape before a later high byte", "\x1B$B" + B({0xA4, 0xA2}), kcJis},
      {"Shift_JIS lead 0x82", B({0x82, 0xA0, 'a'}), kcSjis},
      {"0x8E then a Shift_JIS trail", B({0x8E, 0x40, 'a'}), kcSjis},
      {"0x8E then a kana: undecided", B({0x8E, 0xB1, 'a'}), kcEucOrSjis},
      {"EUC hiragana: undecided", B({0xA4, 0xA2, 'a'}), kcEucOrSjis},
      {"kana then 0xF0-0xFE is EUC", B({0xB1, 0xF0, 'a'}), kcEuc},
      {"kana then ASCII is Shift_JIS", B({0xB1, 'a', 'b'}), kcSjis},
      {"kana then 0xA0 decides nothing", B({0xB1, 0xA0, 'a'}), kcAscii},
      {"look-ahead finds a Shift_JIS lead", B({0xB1, 0xE0, 0xA0, 0x9C, 'a'}), kcSjis},
      {"look-ahead: 0x9D-0x9F are not evidence", B({0xB1, 0xE0, 0x9D, 0x9F, 'a'}), kcEucOrSjis},
      {"look-ahead finds 0xFD", B({0xB1, 0xE5, 0xA1, 0xFD, 'a'}), kcEuc},
      {"look-ahead stops at an ASCII byte", B({0xB1, 0xE5, ' ', 0x82, 'a'}), kcSjis},
      {"0xF0-0xFE lead is EUC", B({0xF5, 0xA1, 'a'}), kcEuc},
      {"0xE0-0xEF then 0x40-0x7E is Shift_JIS", B({0xE0, 0x40, 'a'}), kcSjis},
      {"0xE0-0xEF then 0xFD is EUC", B({0xE8, 0xFD, 'a'}), kcEuc},
      {"0xE0-0xEF then 0xA1-0xFC: undecided", B({0xE8, 0xA1, 'a'}), kcEucOrSjis},
      {"0x80 and 0xA0 decide nothing", B({0x80, 0xA0, 'a'}), kcAscii},
  };
  // In the look-ahead cases 0xB1 followed by 0xE0-0xEF starts a run that is searched for evidence.
  // For B1 E5 20 82 61 the space ends the run with nothing decided, the scan resumes after it, and
  // 0x82 then settles Shift_JIS.
  for (const Case& c : cases) EXPECT_EQ(DetectCode(c.text), c.kind) << c.name;
}

TEST(ConvertCodeTest, UndecidedAsciiBinaryAndSameCodeComeBackUnchanged) {
  // Both pairs are valid in EUC-JP and are also two half-width kana each in Shift_JIS, so
  // detection stays at kcEucOrSjis and even the target kcEuc or kcSjis changes nothing.
  const std::string euc_hiragana = B({0xA4, 0xA2, 0xA4, 0xA4});
  for (int target : {int(kcJis), int(kcEuc), int(kcSjis)}) {
    EXPECT_EQ(ConvertCode(euc_hiragana, target), euc_hiragana);
    EXPECT_EQ(ConvertCode("", target), "");
    EXPECT_EQ(ConvertCode("x", target), "x");
    // The leading 0x00 makes the text binary, which keeps the Shift_JIS pair behind it from being
    // converted.
    EXPECT_EQ(ConvertCode(B({0x00, 0x82, 0xA0}), target), B({0x00, 0x82, 0xA0}));
  }
  const std::string sjis = Sjis("日本語");
  EXPECT_EQ(ConvertCode(sjis, kcSjis), sjis);
  // The target is a plain int: kcAscii and numbers that name no code select no conversion.
  EXPECT_EQ(ConvertCode(sjis, kcAscii), sjis);
  EXPECT_EQ(ConvertCode(sjis, 99), sjis);
  const std::string jis = "\x1B$B" + B({0x46, 0x7C}) + "\x1B(B";
  EXPECT_EQ(ConvertCode(jis, kcJis), jis);
}

TEST(ConvertCodeTest, DispatchesToTheInnerRoutines) {
  // The choice of text matters: the second byte of "字" in EUC is above 0xEF, which settles EUC.
  // With hiragana alone the conversions from `euc` below would return their input unchanged.
  const std::string sjis = Sjis("漢字です。");
  const std::string euc = SjisToEuc(sjis);
  const std::string jis = SjisToJis(sjis);
  EXPECT_EQ(ConvertCode(sjis, kcEuc), euc);
  EXPECT_EQ(ConvertCode(sjis, kcJis), jis);
  EXPECT_EQ(ConvertCode(jis, kcSjis), sjis);
  EXPECT_EQ(ConvertCode(jis, kcEuc), euc);
  EXPECT_EQ(DetectCode(euc), kcEuc);  // "漢" in EUC is 0xB4 0xC1, "字" 0xBB 0xFA
  EXPECT_EQ(ConvertCode(euc, kcSjis), sjis);
  EXPECT_EQ(ConvertCode(euc, kcJis), jis);
}

TEST(PairArithmeticTest, MapsRowAndCellToShiftJisAndBack) {
  struct Case {
    int j1, j2, s1, s2;
  } cases[] = {
      {0x21, 0x21, 0x81, 0x40},  // 　
      {0x24, 0x22, 0x82, 0xA0},  // あ
      {0x25, 0x2C, 0x83, 0x4B},  // ガ
      {0x30, 0x21, 0x88, 0x9F},  // 亜
      {0x5F, 0x21, 0xE0, 0x40},  // first row above 0x5E
      {0x74, 0x26, 0xEA, 0xA4},  // last JIS X 0208 character
      {0x21, 0x60, 0x81, 0x80},  // cell 0x60 skips the 0x7F trail
  };
  // Two JIS rows share one Shift_JIS lead byte. An odd row takes the lower trails, so 25 2C gives
  // 2C + 1F = 4B, with one more added from cell 0x60 on to step over 0x7F. An even row takes the
  // upper ones, so 24 22 gives 22 + 7E = A0. Leads jump from 0x9F to 0xE0 after row 0x5E, leaving
  // out the half-width kana.
  for (const Case& c : cases) {
    auto s = JisToSjisPair(c.j1, c.j2);
    EXPECT_EQ(s[0], c.s1) << std::hex << c.j1 << " " << c.j2;
    EXPECT_EQ(s[1], c.s2) << std::hex << c.j1 << " " << c.j2;
    auto j = SjisToJisPair(c.s1, c.s2);
    EXPECT_EQ(j[0], c.j1);
    EXPECT_EQ(j[1], c.j2);
  }
}

TEST(HalfKanaTest, SoundMarksJoinTheLettersThatTakeThem) {
  const std::string esc_in = "\x1B$B", esc_out = "\x1B(J";
  struct Case {
    std::string sjis;
    std::string jis_pairs;
  } cases[] = {
      {B({0xB6, 0xDE}), B({0x25, 0x2C})},              // ｶﾞ → ガ
      {B({0xCA, 0xDF}), B({0x25, 0x51})},              // ﾊﾟ → パ
      {B({0xCA, 0xDE}), B({0x25, 0x50})},              // ﾊﾞ → バ
      {B({0xB3, 0xDE}), B({0x25, 0x74})},              // ｳﾞ → ヴ
      {B({0xDE}), B({0x21, 0x2B})},                    // lone ﾞ → ゛
      {B({0xB1, 0xDE}), B({0x25, 0x22, 0x21, 0x2B})},  // ｱﾞ: ア and ゛
      {B({0xB6, 0xDF}), B({0x25, 0x2B, 0x21, 0x2C})},  // ｶﾟ: カ and ゜
      {B({0xA1, 0xB0}), B({0x21, 0x23, 0x21, 0x3C})},  // ｡ｰ → 。ー
  };
  // All the kana of a case form one two-byte run, so a single pair of escapes encloses the output
  // even where a mark stays a character of its own.
  for (const Case& c : cases) {
    EXPECT_EQ(SjisToJis(c.sjis), esc_in + c.jis_pairs + esc_out);
    // The same kana through EUC-JP (0x8E before each byte).
    std::string euc;
    // Here a mark's own byte lies two places after the letter's, behind another 0x8E, so joining
    // has to look past that prefix.
    for (char k : c.sjis) euc += std::string("\x8E") + k;
    EXPECT_EQ(EucToJis(euc), esc_in + c.jis_pairs + esc_out);
  }
}

// Every half-width kana against its full-width form, written out independently.
TEST(HalfKanaTest, TableFollowsJisX0201) {
  // One full-width character for each byte from 0xA1 to 0xDF, 63 in that order. A character added,
  // dropped or moved would shift the comparison for all that follow.
  const std::string full = Sjis(
      "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホ"
      "マミ"
      "ムメモヤユヨラリルレロワン゛゜");
  std::string half;
  for (int k = 0xA1; k <= 0xDF; ++k) half += static_cast<char>(k);
  // Spaced apart so that no mark joins the letter before it.
  std::string spaced;
  for (char k : half) spaced += std::string(1, k) + " ";
  std::string expected_sjis;
  for (std::size_t i = 0; i < full.size(); i += 2) expected_sjis += full.substr(i, 2) + " ";
  // Going to JIS is what widens the kana. The way back yields the full-width forms, not the
  // original bytes.
  EXPECT_EQ(JisToSjis(SjisToJis(spaced)), expected_sjis);
}

TEST(JisOutTest, LeavesTwoByteModeBeforeEveryLineBreakAndAtTheEnd) {
  const std::string sjis = Sjis("漢") + "\r\n" + Sjis("字");
  // Any byte below 0x80 ends two-byte mode, so the return escape comes before the CR and the
  // second line opens the mode again.
  EXPECT_EQ(SjisToJis(sjis),
            "\x1B$B" + B({0x34, 0x41}) + "\x1B(J\r\n\x1B$B" + B({0x3B, 0x7A}) + "\x1B(J");
  EXPECT_EQ(SjisToJis("abc"), "abc");
}

TEST(JisInTest, EscapesAreDroppedAndPairsConverted) {
  // Leaving by ESC ( B works as well as by the ESC ( J that the output routines write.
  const std::string jis = "a\x1B$B" + B({0x34, 0x41, 0x3B, 0x7A}) + "\x1B(Bb";
  EXPECT_EQ(JisToSjis(jis), "a" + Sjis("漢字") + "b");
  EXPECT_EQ(JisToEuc(jis), "a" + B({0xB4, 0xC1, 0xBB, 0xFA}) + "b");
  // In two-byte mode JisToEuc copies controls as they are.
  EXPECT_EQ(JisToEuc("\x1B$B\r\n" + B({0x24, 0x22})), "\r\n" + B({0xA4, 0xA2}));
  // An escape of another kind ("$(D" style second bytes) keeps the mode.
  EXPECT_EQ(JisToSjis("\x1B$B\x1B)C" + B({0x24, 0x22})), Sjis("あ"));
}

TEST(JisInTest, CutAtNulAndNeverPastTheEnd) {
  // The explicit length 8 keeps the NUL and what follows it in the input. JisToSjis ends its
  // result at the first NUL, so the later "あ" is lost.
  EXPECT_EQ(JisToSjis(std::string("ab\0cd\x1B$B", 8) + B({0x24, 0x22})), "ab");
  EXPECT_EQ(JisToSjis("\x1B$B" + B({0x24, 0x22}) + "\x1B(Bx" + B({0x00}) + "y"), Sjis("あ") + "x");
  // The last 0x24 has no second byte, so it is dropped and the complete pair before it is kept.
  EXPECT_EQ(JisToSjis("a" + std::string("\x1B$B") + B({0x24, 0x22, 0x24})), "a" + Sjis("あ"));
  EXPECT_EQ(JisToSjis("a\x1B$"), "a");  // an escape cut off by the end
  EXPECT_EQ(JisToSjis("\x1B"), "");
  EXPECT_EQ(JisToEuc("x\x1B("), "x");
}

TEST(EucInTest, KanaStaysHalfWidthAndCutCharactersAreDropped) {
  EXPECT_EQ(EucToSjis(B({0x8E, 0xB1})), B({0xB1}));
  // 0x80 and 0xFF are no lead bytes in the EUC routine; each is copied alone and takes no second
  // byte with it.
  EXPECT_EQ(EucToSjis(B({'a', 0xA4, 0xA2, 0x80, 0xFF})), "a" + Sjis("あ") + B({0x80, 0xFF}));
  EXPECT_EQ(EucToSjis(B({'a', 0xA4})), "a");
  EXPECT_EQ(EucToSjis(B({'a', 0x8E})), "a");
  // The escape into two-byte mode is written before the missing second byte is noticed, so a cut
  // character leaves an empty pair of escapes behind.
  EXPECT_EQ(EucToJis(B({'a', 0xA4})), "a\x1B$B\x1B(J");
}

TEST(SjisInTest, KanaGetsItsPrefixAndCutCharactersAreDropped) {
  EXPECT_EQ(SjisToEuc(B({0xB1, 'a'})), B({0x8E, 0xB1, 'a'}));
  EXPECT_EQ(SjisToEuc("a" + Sjis("あ") + B({0x82})), "a" + B({0xA4, 0xA2}));
  EXPECT_EQ(SjisToJis(B({'a', 0x82})), "a\x1B$B\x1B(J");
}

TEST(Base64InJconvertTest, RoundTripsWithOrWithoutLineBreaks) {
  const std::string bytes = B({0x00, 0xFF, 0x82, 0xA0, 'x'});
  const std::string encoded = Base64Encode(bytes);
  // The first three bytes give "AP+C"; the two left over give "oHg" and one "=" of padding.
  EXPECT_EQ(encoded, "AP+CoHg=");
  EXPECT_EQ(Base64Decode(encoded), bytes);
  EXPECT_EQ(Base64Decode("AP+C\r\noHg="), bytes);
  EXPECT_EQ(Base64Decode("eA=="), "x");
}

// --- Cross-check against glibc iconv on a corpus of every JIS X 0208 character. ---

std::optional<std::string> Iconv(const char* from, const char* to, const std::string& in) {
  // An empty optional means that iconv could not convert the input, which Corpus uses to leave out
  // unassigned positions.
  return testing::IconvReference(from, to, in);
}

// The Shift_JIS text of every JIS X 0208 character that iconv knows, in lines of 40 with
// ASCII between them; `with_kana` adds the half-width kana (which ISO-2022-JP cannot hold).
std::string Corpus(bool with_kana) {
  std::string text;
  int on_line = 0;
  for (int row = 0x21; row <= 0x74; ++row) {
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      // Setting the high bits turns row and cell into EUC-JP: 24 22 becomes A4 A2. A one-byte
      // result is skipped too, so the corpus holds only double-byte characters here.
      std::optional<std::string> sjis = Iconv("EUC-JP", "SHIFT_JIS", B({row | 0x80, cell | 0x80}));
      if (!sjis || sjis->size() != 2) continue;
      text += *sjis;
      if (++on_line == 40) {
        text += " line text 0123 abc\r\n";
        on_line = 0;
      }
    }
  }
  if (with_kana) {
    for (int k = 0xA1; k <= 0xDF; ++k) text += static_cast<char>(k);
    text += "\n";
  }
  return text;
}

TEST(JconvertCrossCheckTest, AgreesWithIconvOnEveryCharacter) {
  const std::string sjis = Corpus(true);
  // Guards against a corpus that came out nearly empty, with which the comparisons below would
  // pass without testing much.
  ASSERT_GT(sjis.size(), 13000u);
  std::optional<std::string> euc = Iconv("SHIFT_JIS", "EUC-JP", sjis);
  ASSERT_TRUE(euc);
  EXPECT_EQ(DetectCode(sjis), kcSjis);
  // EUC is settled within the first row, where a second byte of 0xF0 or more follows 0xA1.
  EXPECT_EQ(DetectCode(*euc), kcEuc);
  EXPECT_EQ(ConvertCode(sjis, kcEuc), *euc);
  EXPECT_EQ(ConvertCode(*euc, kcSjis), sjis);

  const std::string no_kana = Corpus(false);
  std::optional<std::string> jis = Iconv("SHIFT_JIS", "ISO-2022-JP", no_kana);
  ASSERT_TRUE(jis);
  EXPECT_EQ(DetectCode(*jis), kcJis);
  EXPECT_EQ(ConvertCode(*jis, kcSjis), no_kana);
  EXPECT_EQ(ConvertCode(*jis, kcEuc), Iconv("SHIFT_JIS", "EUC-JP", no_kana));
  // Our JIS output (with its ESC ( J returns) reads back through iconv.
  EXPECT_EQ(Iconv("ISO-2022-JP", "SHIFT_JIS", ConvertCode(no_kana, kcJis)), no_kana);
  // The same check by way of EUC-JP, so that the output of EucToJis is read back as well as that
  // of SjisToJis.
  EXPECT_EQ(
      Iconv("ISO-2022-JP", "SHIFT_JIS", ConvertCode(*Iconv("SHIFT_JIS", "EUC-JP", no_kana), kcJis)),
      no_kana);
}

}  // namespace
}  // namespace tovi
