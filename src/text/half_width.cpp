/*
 * Builds a lookup table once, on first use, from UTF-8 character lists and rewrites Shift_JIS text
 * through it. The constructor converts the lists and stores each half-width form under the lead
 * and trail byte of its full-width character. FullToHalf and HalfWidthForm read this one shared
 * table, where an empty entry means that the character has no half-width form.
 */
#include "text/half_width.h"

#include <array>
#include <vector>

#include "text/code_page.h"
#include "text/sjis.h"

namespace tovi {
namespace {

// Every convertible character lives in the rows of lead bytes 0x81-0x83 (symbols, then letters
// and digits, then katakana).
constexpr unsigned char kFirstLead = 0x81;
constexpr unsigned char kLastLead = 0x83;

struct Pair {
  const char* full;  // UTF-8
  const char* half;  // UTF-8 (half-width kana) or ASCII
};

// Symbols with an ASCII form, and the punctuation with a half-width kana form.
constexpr Pair kSymbolPairs[] = {
    {"　", " "}, {"！", "!"}, {"”", "\""}, {"“", "\""}, {"＃", "#"}, {"＄", "$"},  {"％", "%"},
    {"＆", "&"}, {"’", "'"},  {"‘", "`"},  {"（", "("}, {"）", ")"}, {"＊", "*"},  {"＋", "+"},
    {"，", ","}, {"－", "-"}, {"．", "."}, {"／", "/"}, {"：", ":"}, {"；", ";"},  {"＜", "<"},
    {"＝", "="}, {"＞", ">"}, {"？", "?"}, {"＠", "@"}, {"［", "["}, {"￥", "\\"}, {"＼", "\\"},
    {"］", "]"}, {"＾", "^"}, {"＿", "_"}, {"｀", "`"}, {"｛", "{"}, {"｜", "|"},  {"｝", "}"},
    {"～", "~"}, {"。", "｡"}, {"「", "｢"}, {"」", "｣"}, {"、", "､"}, {"・", "･"},  {"ー", "ｰ"},
    {"゛", "ﾞ"}, {"゜", "ﾟ"},
};

// Katakana, one to one with their half-width letters.
constexpr const char* kKatakana =
    "ヲァィゥェォャュョッアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユ"
    "ヨラリルレロワン";
// Paired with kKatakana by position alone, so a letter added to one list needs its partner at the
// same place in the other.
constexpr const char* kHalfKatakana = "ｦｧｨｩｪｫｬｭｮｯｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝ";
// Voiced and semi-voiced katakana: letter plus ﾞ or ﾟ.
constexpr const char* kVoiced = "ヴガギグゲゴザジズゼゾダヂヅデドバビブベボ";
constexpr const char* kVoicedBase = "ｳｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾊﾋﾌﾍﾎ";
constexpr const char* kSemiVoiced = "パピプペポ";
constexpr const char* kSemiVoicedBase = "ﾊﾋﾌﾍﾎ";

class HalfWidthTable {
 public:
  HalfWidthTable() {
    for (int i = 0; i < 10; ++i) Set(0x82, 0x4F + i, std::string(1, char('0' + i)));
    for (int i = 0; i < 26; ++i) {
      Set(0x82, 0x60 + i, std::string(1, char('A' + i)));
      Set(0x82, 0x81 + i, std::string(1, char('a' + i)));
    }
    for (const Pair& pair : kSymbolPairs) SetUtf8(pair.full, Utf8ToSjis(pair.half));
    SetEach(kKatakana, kHalfKatakana, "");
    SetEach(kVoiced, kVoicedBase, "ﾞ");
    SetEach(kSemiVoiced, kSemiVoicedBase, "ﾟ");
  }

  std::string_view Find(unsigned char lead, unsigned char trail) const {
    // Keeps Index within the three rows that the table holds.
    if (lead < kFirstLead || lead > kLastLead) return {};
    return forms_[Index(lead, trail)];
  }

 private:
  static std::size_t Index(unsigned char lead, unsigned char trail) {
    // Each lead byte owns 256 slots: 0x82 0x4F, the full-width 0, lands at 1 * 256 + 79 = 335.
    return (lead - kFirstLead) * 256u + trail;
  }
  void Set(unsigned char lead, unsigned char trail, std::string half) {
    forms_[Index(lead, trail)] = std::move(half);
  }
  void SetUtf8(const char* full_utf8, std::string half_sjis) {
    // Two bytes are read without a length test, so the character must convert to a double-byte one
    // with lead 0x81-0x83.
    std::string full = Utf8ToSjis(full_utf8);
    Set(static_cast<unsigned char>(full[0]), static_cast<unsigned char>(full[1]),
        std::move(half_sjis));
  }
  // Pairs the n-th character of `full` with the n-th half-width kana of `half` plus `mark`.
  void SetEach(const char* full_utf8, const char* half_utf8, const char* mark_utf8) {
    std::string full = Utf8ToSjis(full_utf8);
    std::string half = Utf8ToSjis(half_utf8);
    std::string mark = Utf8ToSjis(mark_utf8);
    // Full-width characters take two bytes and kana one: for ガ in kVoiced, i = 1 reads bytes 2 and
    // 3 and stores ｶ plus ﾞ. The shorter list ends the pairing.
    for (std::size_t i = 0; i * 2 < full.size() && i < half.size(); ++i) {
      Set(static_cast<unsigned char>(full[i * 2]), static_cast<unsigned char>(full[i * 2 + 1]),
          half.substr(i, 1) + mark);
    }
  }

  std::vector<std::string> forms_ = std::vector<std::string>((kLastLead - kFirstLead + 1) * 256u);
};

const HalfWidthTable& Table() {
  // Initialised once even when several threads make the first call; nothing changes the table
  // afterwards, so views from Find stay valid.
  static const HalfWidthTable table;
  return table;
}

}  // namespace

std::string_view HalfWidthForm(unsigned char lead, unsigned char trail) {
  return Table().Find(lead, trail);
}

std::string FullToHalf(std::string_view sjis) {
  const HalfWidthTable& table = Table();
  std::string out;
  // A double-byte character gives one or two bytes, so the result never outgrows the input.
  out.reserve(sjis.size());
  for (std::size_t i = 0; i < sjis.size();) {
    std::size_t length = SjisCharLength(sjis, i);
    std::string_view half;
    if (length == 2) {
      half =
          table.Find(static_cast<unsigned char>(sjis[i]), static_cast<unsigned char>(sjis[i + 1]));
    }
    // Single bytes, including a lead byte cut off by the end, leave `half` empty and are copied.
    out.append(half.empty() ? sjis.substr(i, length) : half);
    i += length;
  }
  return out;
}

}  // namespace tovi
