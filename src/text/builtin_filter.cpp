#include "text/builtin_filter.h"

#include <algorithm>
#include <array>
#include <bitset>

#include "text/half_width.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

using Byte = unsigned char;

// The full-width characters step 11 turns into their single-byte forms, in the order of the
// filter page's documentation. Katakana and spaces are not among them.
constexpr std::string_view kConvertibleFullWidth =
    "０１２３４５６７８９ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺａｂｃｄｅｆｇｈｉｊｋｌｍｎ"
    "ｏｐｑｒｓｔｕｖｗｘｙｚ！”＃＄％＆’（）＝～｛｝＊＿？＜＞，．／［］＠；：＋－｜￥";

// Runs of more equal characters than this are removed.
constexpr int kAllowedRepeats = 6;

// Runs of convertible characters up to this many bytes stay full-width under the J-PHONE
// optimisation (the phone shows them at no extra cost).
constexpr std::size_t kShortRunBytes = 10;

Byte At(std::string_view text, std::size_t i) { return static_cast<Byte>(text[i]); }

// The text without the double-byte characters that `drop(lead, trail)` selects.
template <typename Drop>
std::string DropCharacters(std::string_view text, Drop drop) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = SjisCharLength(text, i);
    if (length == 1 || !drop(At(text, i), At(text, i + 1))) out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string RemoveByte(std::string_view text, char byte) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != byte) out += c;
  }
  return out;
}

bool IsBoxDrawing(Byte lead, Byte trail) { return lead == 0x84 && trail >= 0x9F && trail <= 0xBE; }

bool IsSpecialCharacter(Byte lead, Byte trail) {
  auto in = [trail](Byte low, Byte high) { return trail >= low && trail <= high; };
  if (lead == 0x81) {
    return in(0xB8, 0xBB) || in(0xBE, 0xBF) || in(0xC0, 0xCE) || in(0xDA, 0xE8) ||
           in(0xF0, 0xF7) || trail == 0xFC;
  }
  return lead == 0x87 && in(0x90, 0x9C);
}

bool IsAsciiLetter(char c, char upper) { return c == upper || c == upper + ('a' - 'A'); }

bool StartsWithHttp(std::string_view text, std::size_t i) {
  return i + 4 <= text.size() && IsAsciiLetter(text[i], 'H') && IsAsciiLetter(text[i + 1], 'T') &&
         IsAsciiLetter(text[i + 2], 'T') && IsAsciiLetter(text[i + 3], 'P');
}

bool EndsUrl(Byte b) { return b == ' ' || b > 'z' || IsSjisLeadByte(b); }

class ConvertibleSet {
 public:
  ConvertibleSet() {
    const std::string& sjis = Sjis(kConvertibleFullWidth);
    for (std::size_t i = 0; i + 1 < sjis.size(); i += 2) bits_.set(Key(At(sjis, i), At(sjis, i + 1)));
  }
  bool Contains(Byte lead, Byte trail) const { return bits_.test(Key(lead, trail)); }

 private:
  static std::size_t Key(Byte lead, Byte trail) { return lead * 256u + trail; }
  std::bitset<65536> bits_;
};

const ConvertibleSet& Convertible() {
  static const ConvertibleSet set;
  return set;
}

}  // namespace

bool IsConvertibleFullWidth(Byte lead, Byte trail) {
  return Convertible().Contains(lead, trail);
}

std::string BlankQuotedLines(std::string_view text) {
  std::vector<std::string> lines = SplitLines(text);
  for (std::string& line : lines) {
    if (!line.empty() && line[0] == '>') line.clear();
  }
  return JoinLines(lines);
}

std::string DeleteRepeatedRuns(std::string_view text, bool merge) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = SjisCharLength(text, i);
    const std::string_view c = text.substr(i, length);
    std::size_t end = i + length;
    int copies = 0;
    while (end + length <= text.size() && text.compare(end, length, c) == 0) {
      ++copies;
      end += length;
    }
    if (copies >= kAllowedRepeats) {
      if (merge) out.append(c);
    } else {
      out.append(text.substr(i, end - i));  // a shorter run stays whole
    }
    i = end;
  }
  return out;
}

std::string DeleteListedStrings(std::string_view text, const std::vector<std::string>& list) {
  std::string out(text);
  for (const std::string& entry : list) out = SjisReplaceAll(out, entry, "");
  return out;
}

std::string DeleteBoxDrawing(std::string_view text) { return DropCharacters(text, IsBoxDrawing); }

std::string DeleteSpecialCharacters(std::string_view text) {
  return DropCharacters(text, IsSpecialCharacter);
}

std::string DeleteUrls(std::string_view text) {
  // One pass is the same as deleting the first URL until none is left: a URL ends before a
  // space or a byte above "z", so the text closing up behind it cannot spell a new "HTTP".
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (StartsWithHttp(text, i)) {
      while (i < text.size() && !EndsUrl(At(text, i))) ++i;
      continue;
    }
    std::size_t length = SjisCharLength(text, i);
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string ConvertFullWidthRuns(std::string_view text, bool keep_short_runs) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i;
    while (SjisCharLength(text, end) == 2 && end + 1 < text.size() &&
           IsConvertibleFullWidth(At(text, end), At(text, end + 1))) {
      end += 2;
    }
    if (end == i) {
      std::size_t length = SjisCharLength(text, i);
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    if (keep_short_runs && end - i <= kShortRunBytes) {
      out.append(text.substr(i, end - i));
    } else {
      for (std::size_t k = i; k < end; k += 2) out.append(HalfWidthForm(At(text, k), At(text, k + 1)));
    }
    i = end;
  }
  return out;
}

std::string ConvertLineBreaks(std::string_view text, std::string_view choice) {
  static const std::array<std::pair<std::string_view, std::string_view>, 5> kChoices = {{
      {"削除する", ""},
      {"■に置換え", "■"},
      {"|に置換え", "|"},
      {".に置換え", "."},
      {"◆に置換え", "◆"},
  }};
  for (const auto& [item, mark] : kChoices) {
    if (choice == Sjis(item)) return SjisReplaceAll(text, "\n", Sjis(mark));
  }
  return std::string(text);
}

std::string BuiltInFilter(std::string_view input, const BuiltInFilterOptions& options,
                          ItemSwitches& switches) {
  if (!switches.mail_filter_flag) {
    switches.mail_filter_flag = true;
    return std::string(input);
  }
  std::string text = options.delete_quoted_lines ? BlankQuotedLines(input) : std::string(input);
  text = RemoveByte(text, '\r');
  if (options.delete_tabs) text = RemoveByte(text, '\t');
  if (options.delete_repeats) {
    text = DeleteRepeatedRuns(text, options.merge_repeats);
    text = DeleteListedStrings(text, options.repeated_strings);
  }
  if (options.delete_box_drawing) text = DeleteBoxDrawing(text);
  if (options.delete_special) text = DeleteSpecialCharacters(text);
  if (options.delete_urls) text = DeleteUrls(text);
  if (options.delete_spaces) {
    if (!switches.IsFilterDisabled(kMfDeleteSpace)) text = RemoveByte(text, ' ');
    text = SjisReplaceAll(text, Sjis("　"), "");
  }
  if (options.delete_full_stops) text = SjisReplaceAll(text, Sjis("。"), "");
  if (options.convert_punctuation) {
    text = SjisReplaceAll(text, Sjis("。"), Sjis("．"));
    text = SjisReplaceAll(text, Sjis("、"), Sjis("，"));
  }
  if (options.half_width) text = ConvertFullWidthRuns(text, options.keep_short_full_width);
  if (options.convert_line_breaks) text = ConvertLineBreaks(text, options.line_break_choice);
  return text;
}

std::string SpecialCharacterListText() {
  return Sjis(
      "削除する文字の一覧表\r\r"
      "∈ ∋ ⊆ ⊇ ∪ ∩\r"
      "∧ ∨ ￢ ⇒ ⇔ ∀ ∃\r"
      "∠ ⊥ ⌒ ∂ ∇ ≡ ≒ ≪ ≫ √ ∽ ∝ ∵ ∫ ∬\r"
      "Å ‰ ♯ ♭ ♪ † ‡ ¶ ◯\r"
      "≒ ≡ ∫ ∮ ∑ √ ⊥ ∠ ∟ ⊿ ∵ ∩ ∪");
}

PunctuationChoice SetFullStopDeletion(bool on) { return {on, !on}; }
PunctuationChoice SetPunctuationConversion(bool on) { return {!on, on}; }

AddRepeatedResult AddRepeatedString(std::vector<std::string>& list, std::string& field) {
  for (const std::string& entry : list) {
    if (SjisEqualsNoCase(entry, field)) {
      field.clear();
      return AddRepeatedResult::kDuplicate;
    }
  }
  if (field.empty()) return AddRepeatedResult::kEmpty;
  // The list is shown sorted; an entry goes before the first one that sorts after it, which
  // also keeps the factory entries' own order where they were never sorted.
  auto place = std::find_if(list.begin(), list.end(),
                            [&field](const std::string& entry) { return field < entry; });
  list.insert(place, field);
  field.clear();
  return AddRepeatedResult::kAdded;
}

void RemoveRepeatedString(std::vector<std::string>& list, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return;
  list.erase(list.begin() + index);
}

}  // namespace tovi
