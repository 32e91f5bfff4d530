// The character-code detection and conversions against a literal transcription of how they
// worked on whole texts (byte by byte, appending to a string), on random texts full of the bytes
// that matter: escapes, NULs, lead bytes, half-width kana and their sound marks, texts cut
// anywhere. The whole-text routines and the conversion of a text handed over in pieces must give
// the same bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "text/code_stream.h"
#include "text/jconvert.h"

namespace tovi {
namespace {

using Byte = unsigned char;

constexpr Byte kEsc = 0x1B;

Byte At(std::string_view text, std::size_t i) { return static_cast<Byte>(text[i]); }
bool InRange(Byte b, Byte low, Byte high) { return b >= low && b <= high; }
bool IsBinaryByte(Byte b) { return b <= 0x07 || b == 0xFF; }
void Pair(std::string& out, std::array<Byte, 2> pair) {
  out += static_cast<char>(pair[0]);
  out += static_cast<char>(pair[1]);
}

// The look-ahead after a byte 0xA1-0xDF followed by 0xE0-0xEF: runs of high bytes that decide
// between EUC-JP and Shift_JIS. Returns the position of the byte that stopped it.
std::size_t ReferenceLookAhead(std::string_view text, std::size_t q, CodeKind& result) {
  while (q < text.size() && At(text, q) >= 0x40 && result == kcEucOrSjis) {
    Byte b = At(text, q);
    if (InRange(b, 0x81, 0x8D) || InRange(b, 0x8F, 0x9C)) {
      result = kcSjis;
    } else if (InRange(b, 0xFD, 0xFE)) {
      result = kcEuc;
    }
    ++q;
  }
  return q;
}

// One step of the main scan at byte p (p + 1 < size). Returns the position after the last byte
// consumed.
std::size_t ReferenceScanStep(std::string_view text, std::size_t p, CodeKind& result) {
  const std::size_t n = text.size();
  Byte b = At(text, p);
  if (b == kEsc) {
    if (At(text, p + 1) != '$') return p + 2;
    if (p + 2 >= n) return n;
    Byte c = At(text, p + 2);
    if (c == 'B') result = kcJis;
    if (c == '@') result = kcOldJis;
    return p + 3;
  }
  if (IsBinaryByte(b)) {
    result = kcBinary;
    return p + 1;
  }
  if (b <= 0x7F || b == 0x80 || b == 0xA0) return p + 1;
  if (InRange(b, 0x81, 0x8D) || InRange(b, 0x8F, 0x9F)) {
    result = kcSjis;
    return p + 1;
  }
  if (InRange(b, 0xF0, 0xFE)) {
    result = kcEuc;
    return p + 1;
  }
  Byte c = At(text, p + 1);
  if (b == 0x8E) {
    if (InRange(c, 0x40, 0x7E) || InRange(c, 0x80, 0xA0) || InRange(c, 0xE0, 0xFC)) {
      result = kcSjis;
    } else if (InRange(c, 0xA1, 0xDF)) {
      result = kcEucOrSjis;
    }
    return p + 2;
  }
  if (InRange(b, 0xA1, 0xDF)) {
    if (InRange(c, 0xF0, 0xFE)) {
      result = kcEuc;
    } else if (InRange(c, 0xA1, 0xDF)) {
      result = kcEucOrSjis;
    } else if (InRange(c, 0xE0, 0xEF)) {
      result = kcEucOrSjis;
      std::size_t stop = ReferenceLookAhead(text, p + 1, result);
      return stop < n ? stop + 1 : n;
    } else if (c <= 0x9F) {
      result = kcSjis;
    }
    return p + 2;
  }
  // b is 0xE0-0xEF.
  if (InRange(c, 0x40, 0x7E) || InRange(c, 0x80, 0xA0)) {
    result = kcSjis;
  } else if (InRange(c, 0xFD, 0xFE)) {
    result = kcEuc;
  } else if (InRange(c, 0xA1, 0xFC)) {
    result = kcEucOrSjis;
  }
  return p + 2;
}

// DetectCode as it scanned byte by byte.
CodeKind ReferenceDetectCode(std::string_view text) {
  const std::size_t n = text.size();
  if (n == 0) return kcAscii;
  const std::size_t prescan = std::min(kBinaryPrescanLength, n - 1);
  for (std::size_t i = 0; i < prescan; ++i) {
    if (IsBinaryByte(At(text, i))) return kcBinary;
  }
  CodeKind result = kcAscii;
  std::size_t p = 0;
  while ((result == kcAscii || result == kcEucOrSjis) && p + 1 < n) {
    p = ReferenceScanStep(text, p, result);
  }
  return result;
}

// JIS in: escapes dropped (an escape cut off by the end ends the text), two-byte mode entered by
// any ESC $ and left by any ESC (. `two_byte(i, out)` converts inside two-byte mode and returns
// the next position, or 0 for a character cut off by the end, which ends the text.
template <typename TwoByte>
std::string ReferenceFromJis(const std::string& text, TwoByte two_byte) {
  std::string out;
  bool two_byte_mode = false;
  for (std::size_t i = 0; i < text.size();) {
    if (At(text, i) == 0x1B) {
      if (i + 2 >= text.size()) break;
      if (text[i + 1] == '$') two_byte_mode = true;
      if (text[i + 1] == '(') two_byte_mode = false;
      i += 3;
    } else if (!two_byte_mode) {
      out += text[i++];
    } else if ((i = two_byte(i, out)) == 0) {
      break;
    }
  }
  return out;
}

std::string ReferenceJisToEuc(const std::string& text) {
  return ReferenceFromJis(text, [&](std::size_t i, std::string& out) {
    const Byte b = At(text, i);
    out += static_cast<char>(InRange(b, 0x21, 0x7E) ? (b | 0x80) : b);
    return i + 1;
  });
}

std::string ReferenceJisToSjis(const std::string& text) {
  const std::string out = ReferenceFromJis(text, [&](std::size_t i, std::string& converted) {
    if (i + 1 >= text.size()) return std::size_t{0};
    Pair(converted, JisToSjisPair(At(text, i), At(text, i + 1)));
    return i + 2;
  });
  const std::size_t nul = out.find('\0');
  return nul == std::string::npos ? out : out.substr(0, nul);
}

std::string ReferenceEucToSjis(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const Byte b = At(text, i);
    if (b <= 0x80 || b == 0xFF) {
      out += text[i++];
    } else {
      if (i + 1 >= text.size()) break;
      if (b == 0x8E) {
        out += text[i + 1];
      } else {
        Pair(out, JisToSjisPair(b & 0x7F, At(text, i + 1) & 0x7F));
      }
      i += 2;
    }
  }
  return out;
}

std::string ReferenceSjisToEuc(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const Byte b = At(text, i);
    if (b < 0x80) {
      out += text[i++];
    } else if (InRange(b, 0xA1, 0xDF)) {
      out += '\x8E';
      out += text[i++];
    } else {
      if (i + 1 >= text.size()) break;
      const auto pair = SjisToJisPair(b, At(text, i + 1));
      Pair(out, {static_cast<Byte>(pair[0] | 0x80), static_cast<Byte>(pair[1] | 0x80)});
      i += 2;
    }
  }
  return out;
}

// JIS out: ESC $ B before the first character of a run of two-byte ones, ESC ( J after it and
// at the end; a cut character ends the text.
std::string ReferenceToJis(const std::string& text, bool euc) {
  std::string out;
  bool two_byte = false;
  for (std::size_t i = 0; i < text.size();) {
    const Byte b = At(text, i);
    if (b < 0x80) {
      if (two_byte) out += "\x1B(J";
      two_byte = false;
      out += text[i++];
      continue;
    }
    if (!two_byte) out += "\x1B$B";
    two_byte = true;
    if (!euc && InRange(b, 0xA1, 0xDF)) {
      Pair(out, HalfKanaToJis(text, i, KanaSource::kSjis));
      continue;
    }
    if (i + 1 >= text.size()) break;
    if (euc && b == 0x8E && InRange(At(text, i + 1), 0xA1, 0xDF)) {
      Pair(out, HalfKanaToJis(text, i, KanaSource::kEuc));
    } else if (euc) {
      out += static_cast<char>(b & 0x7F);
      out += static_cast<char>(At(text, i + 1) & 0x7F);
      i += 2;
    } else {
      Pair(out, SjisToJisPair(b, At(text, i + 1)));
      i += 2;
    }
  }
  if (two_byte) out += "\x1B(J";
  return out;
}

std::string ReferenceConvertCode(const std::string& text, int target) {
  const CodeKind source = ReferenceDetectCode(text);
  const bool jis = source == kcJis || source == kcOldJis;
  if (jis && target == kcEuc) return ReferenceJisToEuc(text);
  if (jis && target == kcSjis) return ReferenceJisToSjis(text);
  if (source == kcEuc && target == kcJis) return ReferenceToJis(text, true);
  if (source == kcEuc && target == kcSjis) return ReferenceEucToSjis(text);
  if (source == kcSjis && target == kcJis) return ReferenceToJis(text, false);
  if (source == kcSjis && target == kcEuc) return ReferenceSjisToEuc(text);
  return text;
}

// Random texts made mostly of the bytes the conversions and the detection treat specially.
class TextMaker {
 public:
  explicit TextMaker(std::uint32_t seed) : random_(seed) {}

  // `length` pieces: whole or cut characters and escapes of every code, sound marks after
  // the half-width kana that take them and those that do not, controls, or any byte.
  std::string Make(std::size_t length) {
    static const std::string kPieces[] = {
        "\x1B$B",
        "\x1B$@",
        "\x1B(B",
        "\x1B(J",
        "\x1B)C",
        "\x1B",
        "$",
        "(",
        "\x8E\xB6",
        "\x8E\xCA",
        "\x8E\xB3",
        "\x8E\xB1",
        "\x8E\xDE",
        "\x8E\xDF",
        "\x8E",
        "\xB6",
        "\xCA",
        "\xB3",
        "\xA1",
        "\xDE",
        "\xDF",
        "\xA4\xA2",
        "\xF5\xA1",
        "\xE8\xFD",
        "\x82\xA0",
        "\x82",
        "\xE0\x40",
        "\x80",
        "\xA0",
        "\xFF",
        std::string(1, '\0'),
        "\x07",
        "\r\n",
        "$\"",
        "\x7E\x7E",
        "a",
    };
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      const std::uint32_t r = random_();
      if (r % 16 == 1) {
        text += Run();
      } else if (r % 4 == 0) {
        text += static_cast<char>((r >> 8) & 0xFF);
      } else {
        text += kPieces[(r >> 8) % std::size(kPieces)];
      }
    }
    return text;
  }

  // A long run, which the conversions may take many bytes at a time: ASCII, or double-byte
  // characters with any lead from 0xA1 on and any second byte.
  std::string Run() {
    std::string run;
    const bool ascii = random_() % 2 == 0;
    for (std::size_t n = 16 + random_() % 16; n > 0; --n) {
      const std::uint32_t r = random_();
      if (ascii) {
        run += static_cast<char>(0x20 + r % 0x5F);
      } else {
        run += static_cast<char>(0xA1 + r % 0x5F);
        run += static_cast<char>(r >> 8);
      }
    }
    return run;
  }

  // A start past the binary pre-scan that the detection decides by (a JIS escape, an EUC-only
  // byte, a Shift_JIS lead) or leaves undecided (EUC hiragana), so that a stream converts its
  // pieces as they come or holds them; or no start at all.
  std::string Start() {
    static const std::string kStarts[] = {
        "",
        "\x1B$B" + std::string(600, '$'),
        "\x1B$@" + std::string(600, '$'),
        std::string(600, 'x') + "\xF5\xA1",
        std::string(600, 'y') + "\x82\xA0",
        std::string(600, '\xA4'),
    };
    return kStarts[random_() % std::size(kStarts)];
  }

  std::size_t Below(std::size_t n) { return random_() % n; }

 private:
  std::mt19937 random_;
};

constexpr int kTargets[] = {kcJis, kcEuc, kcSjis};

// The conversion of `text` handed over in the pieces that `cuts` (ascending positions) make.
std::string ConvertInPieces(const std::string& text, int target,
                            const std::vector<std::size_t>& cuts) {
  CodeConversionStream stream(target);
  std::string out;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    stream.Feed(std::string_view(text).substr(from, cut - from), out);
    from = cut;
  }
  stream.Feed(std::string_view(text).substr(from), out);
  stream.Finish(out);
  return out;
}

TEST(JconvertReferenceTest, WholeTextRoutinesGiveTheTranscribedBytes) {
  TextMaker maker(19);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = maker.Start() + maker.Make(maker.Below(30));
    ASSERT_EQ(DetectCode(text), ReferenceDetectCode(text)) << round;
    ASSERT_EQ(JisToEuc(text), ReferenceJisToEuc(text)) << round;
    ASSERT_EQ(JisToSjis(text), ReferenceJisToSjis(text)) << round;
    ASSERT_EQ(EucToSjis(text), ReferenceEucToSjis(text)) << round;
    ASSERT_EQ(SjisToEuc(text), ReferenceSjisToEuc(text)) << round;
    ASSERT_EQ(EucToJis(text), ReferenceToJis(text, true)) << round;
    ASSERT_EQ(SjisToJis(text), ReferenceToJis(text, false)) << round;
    for (int target : kTargets) {
      ASSERT_EQ(ConvertCode(text, target), ReferenceConvertCode(text, target)) << round;
    }
  }
}

// Every way of cutting a short text in two or three, so that a cut falls inside every kind of
// character and escape the text holds.
TEST(JconvertReferenceTest, AStreamCutAnywhereGivesTheWholeTextsConversion) {
  TextMaker maker(20);
  for (int round = 0; round < 400; ++round) {
    const std::string start = maker.Start();
    const std::string text = start + maker.Make(1 + maker.Below(7));
    for (int target : kTargets) {
      const std::string expected = ReferenceConvertCode(text, target);
      for (std::size_t a = start.size() - std::min<std::size_t>(start.size(), 4); a <= text.size();
           ++a) {
        ASSERT_EQ(ConvertInPieces(text, target, {a}), expected) << round << " at " << a;
        for (std::size_t b = a; b <= text.size(); ++b) {
          ASSERT_EQ(ConvertInPieces(text, target, {a, b}), expected) << round << " " << a << b;
        }
      }
    }
  }
}

// Longer texts in pieces of random small sizes, empty pieces among them.
TEST(JconvertReferenceTest, AStreamInSmallPiecesGivesTheWholeTextsConversion) {
  TextMaker maker(21);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = maker.Start() + maker.Make(maker.Below(1500));
    std::vector<std::size_t> cuts;
    const std::size_t most = 2 + maker.Below(9);  // pieces of 0 to most - 1 bytes
    for (std::size_t at = maker.Below(most); at < text.size(); at += maker.Below(most)) {
      cuts.push_back(at);
    }
    for (int target : kTargets) {
      ASSERT_EQ(ConvertInPieces(text, target, cuts), ReferenceConvertCode(text, target)) << round;
    }
  }
}

}  // namespace
}  // namespace tovi
