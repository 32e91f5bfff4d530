#include "text/builtin_filter.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <optional>

#include "text/half_width.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

using Byte = unsigned char;

// The full-width characters the half-width conversion turns into their single-byte forms, in the
// order of the filter page's documentation. Katakana and spaces are not among them.
constexpr std::string_view kConvertibleFullWidth =
    "０１２３４５６７８９ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺａｂｃｄｅｆｇｈｉｊｋ"
    "ｌｍｎ"
    "ｏｐｑｒｓｔｕｖｗｘｙｚ！”＃＄％＆’（）＝～｛｝＊＿？＜＞，．／［］＠；：＋－｜￥";

// Runs of more equal characters than this are removed.
constexpr int kAllowedRepeats = 6;

// Runs of convertible characters up to this many bytes stay full-width under the J-PHONE
// optimisation (the phone shows them at no extra cost).
constexpr std::size_t kShortRunBytes = 10;

Byte At(std::string_view text, std::size_t i) { return static_cast<Byte>(text[i]); }

// A double-byte character as one number (lead * 256 + trail), for switch-like tests.
unsigned Code(std::string_view sjis_char) { return At(sjis_char, 0) * 256u + At(sjis_char, 1); }

// Builds the result of a pass: the stretches a pass leaves alone are copied in one go.
class Rewriter {
 public:
  explicit Rewriter(std::string_view text) : text_(text) { out_.reserve(text.size()); }
  // Puts `replacement` in place of the `length` bytes at `at` (at is not before earlier ones).
  void Replace(std::size_t at, std::size_t length, std::string_view replacement) {
    out_.append(text_.data() + kept_, at - kept_);
    out_.append(replacement);
    kept_ = at + length;
  }
  std::string Finish() && {
    out_.append(text_.data() + kept_, text_.size() - kept_);
    return std::move(out_);
  }

 private:
  std::string_view text_;
  std::string out_;
  std::size_t kept_ = 0;
};

// The box-drawing and special-character deletions, and the ideographic-space, full-stop and
// punctuation steps, remove or replace whole double-byte characters, so each group is done
// in one pass with the same result as running the steps one after the other.
// `pair(code)` gives what a character becomes, or nullopt to leave it.
template <typename Pair>
std::string MapCharacters(std::string_view text, Pair pair) {
  Rewriter rewriter(text);
  for (std::size_t i = 0; i < text.size();) {
    if (SjisCharLength(text, i) == 2) {
      if (auto replacement = pair(At(text, i) * 256u + At(text, i + 1))) {
        rewriter.Replace(i, 2, *replacement);
      }
      i += 2;
    } else {
      ++i;
    }
  }
  return std::move(rewriter).Finish();
}

bool IsBoxDrawing(unsigned code) { return code >= 0x849F && code <= 0x84BE; }

bool IsSpecialCharacter(unsigned code) {
  auto in = [code](unsigned low, unsigned high) { return code >= low && code <= high; };
  return in(0x81B8, 0x81BB) || in(0x81BE, 0x81BF) || in(0x81C0, 0x81CE) || in(0x81DA, 0x81E8) ||
         in(0x81F0, 0x81F7) || code == 0x81FC || in(0x8790, 0x879C);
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
    for (std::size_t i = 0; i + 1 < sjis.size(); i += 2) bits_.set(Code(sjis.substr(i, 2)));
  }
  bool Contains(unsigned code) const { return bits_.test(code); }

 private:
  std::bitset<65536> bits_;
};

const ConvertibleSet& Convertible() {
  static const ConvertibleSet set;
  return set;
}

// Quoted lines: the lines as SplitLines finds them, a quoted one emptied, each followed by CR LF.
std::string BlankQuotedLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  std::size_t start = 0;
  while (start < text.size()) {
    // A plain scan: find_first_of calls memchr on its two-byte set for every byte of the text.
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    if (text[start] != '>') out.append(text.substr(start, end - start));
    out += "\r\n";
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
  }
  return out;
}

// Removes the single bytes `drop` selects. Controls and the space are never part of a valid
// double-byte character, so they go wherever they stand, even after a stray lead byte.
template <typename Drop>
std::string RemoveBytes(std::string_view text, Drop drop) {
  Rewriter rewriter(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (drop(text[i])) rewriter.Replace(i, 1, "");
  }
  return std::move(rewriter).Finish();
}

// Repeated characters: a run of more than six copies of a character after it is deleted, or merged
// into one character. Counting starts afresh after a run, as when the text closes up behind it.
std::string DeleteRepeatedRuns(std::string_view text, bool merge) {
  Rewriter rewriter(text);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = SjisCharLength(text, i);
    std::size_t end = i + length;
    int copies = 0;
    if (length == 1) {
      while (end < text.size() && text[end] == text[i]) ++end, ++copies;
    } else {
      while (end + 1 < text.size() && text[end] == text[i] && text[end + 1] == text[i + 1]) {
        end += 2;
        ++copies;
      }
    }
    if (copies >= kAllowedRepeats) {
      rewriter.Replace(i, end - i, merge ? text.substr(i, length) : std::string_view());
    }
    i = end;  // a shorter run stays whole
  }
  return std::move(rewriter).Finish();
}

// The repeated-string list: each entry in list order removes every occurrence of itself.
std::string DeleteListedStrings(std::string text, const std::vector<std::string>& list) {
  for (const std::string& entry : list) {
    if (!entry.empty() && SjisFind(text, entry) != std::string::npos) {
      text = SjisReplaceAll(text, entry, "");
    }
  }
  return text;
}

// URLs. One pass is the same as deleting the first URL until none is left: a URL ends before
// a space or a byte above "z", so the text closing up behind it cannot spell a new "HTTP".
std::string DeleteUrls(std::string_view text) {
  Rewriter rewriter(text);
  for (std::size_t i = 0; i < text.size();) {
    if ((text[i] == 'h' || text[i] == 'H') && StartsWithHttp(text, i)) {
      std::size_t end = i;
      while (end < text.size() && !EndsUrl(At(text, end))) ++end;
      rewriter.Replace(i, end - i, "");
      i = end;
      continue;
    }
    i += SjisCharLength(text, i);
  }
  return std::move(rewriter).Finish();
}

// The half-width conversion of runs of convertible characters.
std::string ConvertFullWidthRuns(std::string_view text, bool keep_short_runs) {
  const ConvertibleSet& convertible = Convertible();
  auto convertible_at = [&](std::size_t i) {
    return SjisCharLength(text, i) == 2 &&
           convertible.Contains(At(text, i) * 256u + At(text, i + 1));
  };
  Rewriter rewriter(text);
  std::string half;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i;
    while (end < text.size() && convertible_at(end)) end += 2;
    if (end == i) {
      i += SjisCharLength(text, i);
      continue;
    }
    if (!keep_short_runs || end - i > kShortRunBytes) {
      half.clear();
      for (std::size_t k = i; k < end; k += 2)
        half.append(HalfWidthForm(At(text, k), At(text, k + 1)));
      rewriter.Replace(i, end - i, half);
    }
    i = end;
  }
  return std::move(rewriter).Finish();
}

// The line-break mark: nullptr when the stored choice is none of the known items (the line feeds
// stay).
const std::string* LineBreakMark(std::string_view choice) {
  static const std::array<std::pair<std::string_view, std::string_view>, 5> kChoices = {{
      {"削除する", ""},
      {"■に置換え", "■"},
      {"|に置換え", "|"},
      {".に置換え", "."},
      {"◆に置換え", "◆"},
  }};
  for (const auto& [item, mark] : kChoices) {
    if (choice == Sjis(item)) return &Sjis(mark);
  }
  return nullptr;
}

std::string ReplaceLineFeeds(std::string_view text, const std::string& mark) {
  // A line feed is never part of a double-byte character, so bytes can be looked at alone.
  Rewriter rewriter(text);
  for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) {
    rewriter.Replace(i, 1, mark);
  }
  return std::move(rewriter).Finish();
}

}  // namespace

bool IsConvertibleFullWidth(Byte lead, Byte trail) {
  return Convertible().Contains(lead * 256u + trail);
}

std::string BuiltInFilter(std::string_view input, const BuiltInFilterOptions& options) {
  std::string text = options.delete_quoted_lines ? BlankQuotedLines(input) : std::string(input);
  // Carriage returns always, tabs when asked.
  const bool tabs = options.delete_tabs;
  text = RemoveBytes(text, [tabs](char c) { return c == '\r' || (tabs && c == '\t'); });
  if (options.delete_repeats) {
    text = DeleteListedStrings(DeleteRepeatedRuns(text, options.merge_repeats),
                               options.repeated_strings);
  }
  if (options.delete_box_drawing || options.delete_special) {
    text = MapCharacters(text, [&](unsigned code) -> std::optional<std::string_view> {
      if (options.delete_box_drawing && IsBoxDrawing(code)) return "";
      if (options.delete_special && IsSpecialCharacter(code)) return "";
      return std::nullopt;
    });
  }
  if (options.delete_urls) text = DeleteUrls(text);

  // Spaces, full stops and punctuation.
  if (options.delete_spaces && !options.keep_half_width_spaces) {
    text = RemoveBytes(text, [](char c) { return c == ' '; });
  }
  if (options.delete_spaces || options.delete_full_stops || options.convert_punctuation) {
    const unsigned ideographic_space = Code(Sjis("　"));
    const unsigned full_stop = Code(Sjis("。"));
    const unsigned comma = Code(Sjis("、"));
    text = MapCharacters(text, [&](unsigned code) -> std::optional<std::string_view> {
      if (code == ideographic_space && options.delete_spaces) return "";
      if (code == full_stop && options.delete_full_stops) return "";
      if (code == full_stop && options.convert_punctuation) return Sjis("．");
      if (code == comma && options.convert_punctuation) return Sjis("，");
      return std::nullopt;
    });
  }
  if (options.half_width) text = ConvertFullWidthRuns(text, options.keep_short_full_width);
  if (options.convert_line_breaks) {
    if (const std::string* mark = LineBreakMark(options.line_break_choice)) {
      text = ReplaceLineFeeds(text, *mark);
    }
  }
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
