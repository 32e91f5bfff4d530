#include "text/builtin_filter.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <utility>

#include "text/byte_find.h"
#include "text/half_width.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"
#include "text/string_set_automaton.h"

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

// Rewrites a text over itself, the stretches a pass leaves alone moved down in one go. Every
// replacement is no longer than what it replaces, so the bytes a pass has yet to read stay put.
class Compactor {
 public:
  explicit Compactor(std::string& text) : text_(text) {}
  // Puts `replacement` in place of the `length` bytes at `at` (at is not before earlier ones).
  void Replace(std::size_t at, std::size_t length, std::string_view replacement) {
    Keep(at);
    std::memmove(text_.data() + written_, replacement.data(), replacement.size());
    written_ += replacement.size();
    kept_ = at + length;
  }
  void Finish() && {
    Keep(text_.size());
    text_.resize(written_);
  }

 private:
  void Keep(std::size_t until) {
    if (written_ != kept_)
      std::memmove(text_.data() + written_, text_.data() + kept_, until - kept_);
    written_ += until - kept_;
  }

  std::string& text_;
  std::size_t kept_ = 0;
  std::size_t written_ = 0;
};

bool IsBoxDrawing(unsigned code) { return code >= 0x849F && code <= 0x84BE; }

bool IsSpecialCharacter(unsigned code) {
  auto in = [code](unsigned low, unsigned high) { return code >= low && code <= high; };
  return in(0x81B8, 0x81BB) || in(0x81BE, 0x81BF) || in(0x81C0, 0x81CE) || in(0x81DA, 0x81E8) ||
         in(0x81F0, 0x81F7) || code == 0x81FC || in(0x8790, 0x879C);
}

bool EndsUrl(Byte b) { return b == ' ' || b > 'z' || IsSjisLeadByte(b); }

class ConvertibleSet {
 public:
  ConvertibleSet() {
    const std::string& sjis = Sjis(kConvertibleFullWidth);
    for (std::size_t i = 0; i + 1 < sjis.size(); i += 2) {
      const unsigned code = Code(sjis.substr(i, 2));
      bits_.set(code);
      // Every character of the set has a one-byte ASCII form.
      half_[code] = HalfWidthForm(At(sjis, i), At(sjis, i + 1)).front();
    }
  }
  bool Contains(unsigned code) const { return bits_.test(code); }
  char HalfWidth(unsigned code) const { return half_[code]; }

 private:
  std::bitset<65536> bits_;
  std::array<char, 65536> half_{};
};

const ConvertibleSet& Convertible() {
  static const ConvertibleSet set;
  return set;
}

// Copies `part` to `end` without its carriage returns (and tabs when asked), a stretch between
// two of them at a time; returns the new end.
char* CopyKept(std::string_view part, bool tabs, char* end) {
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t next_return = part.find('\r');
  std::size_t next_tab = tabs ? part.find('\t') : kNone;
  for (std::size_t from = 0;;) {
    const std::size_t stop = std::min(next_return, next_tab);
    const std::size_t length = std::min(stop, part.size()) - from;
    std::memcpy(end, part.data() + from, length);
    end += length;
    if (stop == kNone) return end;
    from = stop + 1;
    if (stop == next_return) {
      next_return = part.find('\r', from);
    } else {
      next_tab = part.find('\t', from);
    }
  }
}

// The first copy of the text: carriage returns always go, tabs when asked. With quoted lines
// asked, the lines as SplitLines finds them, a quoted one emptied, each followed by a line feed
// (the CR LF they are joined with, less its carriage return).
std::string CopyWithoutReturns(std::string_view text, bool quoted_lines, bool tabs) {
  // Written into a buffer sized for the worst case: a line break of one byte or none (the last
  // line's) becomes one line feed, so the text grows by one byte at most.
  std::string out(text.size() + 1, '\0');
  char* end = out.data();
  if (!quoted_lines) {
    end = CopyKept(text, tabs, end);
  } else {
    // The next of each break byte, looked for again only once passed, so that a text without
    // carriage returns is not searched to its end on every line.
    std::size_t next_return = text.find('\r');
    std::size_t next_feed = text.find('\n');
    std::size_t start = 0;
    while (start < text.size()) {
      if (next_return < start) next_return = text.find('\r', start);
      if (next_feed < start) next_feed = text.find('\n', start);
      std::size_t stop = std::min({next_return, next_feed, text.size()});
      if (text[start] != '>') end = CopyKept(text.substr(start, stop - start), tabs, end);
      *end++ = '\n';
      if (stop + 1 < text.size() && text[stop] == '\r' && text[stop + 1] == '\n') ++stop;
      start = stop + 1;
    }
  }
  out.resize(end - out.data());
  return out;
}

// The group of equal characters at `i` (a character boundary): deleted or merged when it is a
// run. Returns the end of the group.
std::size_t DeleteRunAt(const std::string& text, std::size_t i, bool merge, Compactor& rewriter) {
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
    rewriter.Replace(i, end - i, merge ? std::string_view(text).substr(i, length) : "");
  }
  return end;  // a shorter run stays whole
}

// Repeated characters: a run of more than six copies of a character after it is deleted, or merged
// into one character. Counting starts afresh after a run, as when the text closes up behind it.
// Only where a run may start are the characters walked: elsewhere the text is skipped sixteen
// bytes at a time (see FindPeriodTwoStretch), and the walk picks up at the character boundary at
// or before the place found. A walk stopped after a group of equal characters stands at the
// start of the next group, so resuming there counts what walking on would have counted.
void DeleteRepeatedRuns(std::string& text, bool merge) {
  // Seven copies of a character make five positions in a row whose byte comes again two on.
  constexpr int kPeriodTwoPositions = kAllowedRepeats - 1;
  Compactor rewriter(text);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t possible = FindPeriodTwoStretch(text, i, kPeriodTwoPositions);
    if (possible == std::string::npos) break;
    for (i = SjisBoundaryAtOrBefore(text, i, possible); i <= possible && i < text.size();) {
      i = DeleteRunAt(text, i, merge, rewriter);
    }
  }
  std::move(rewriter).Finish();
}

// The repeated-string list: each entry in list order removes every occurrence of itself from what
// the entries before it left. One walk of the automaton finds the entries that occur at all; an
// entry that does not can only come to occur where a removal closed the text up, so after each
// removal only the stretches around its joins are walked again.
void DeleteListedStrings(std::string& text, const std::vector<std::string>& list) {
  const StringSetAutomaton automaton(list);
  std::vector<bool> occurs(list.size(), false);
  automaton.MarkOccurring(text, occurs);
  std::vector<std::size_t> joins;
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (!occurs[k]) continue;
    joins.clear();
    SjisEraseAll(text, list[k], &joins);
    automaton.MarkAcrossJoins(text, joins, occurs);
  }
}

// What the late steps may do to a double-byte character. The sets do not overlap.
enum class Kind : Byte {
  kPlain,  // left as it is by every step
  kBoxDrawing,
  kSpecial,
  kIdeographicSpace,
  kFullStop,
  kComma,
  kConvertible,
};

// Only a few lead bytes start characters of any kind but kPlain; each of those has a row of kinds
// by trail byte, and all the others share one row of kPlain, so the table stays small enough for
// the first-level cache.
class CharacterKinds {
 public:
  CharacterKinds() {
    const ConvertibleSet& convertible = Convertible();
    const unsigned space = Code(Sjis("　"));
    const unsigned full_stop = Code(Sjis("。"));
    const unsigned comma = Code(Sjis("、"));
    rows_.emplace_back();  // row 0: kPlain throughout
    for (unsigned lead = 0; lead < 256; ++lead) {
      for (unsigned trail = 0; trail < 256; ++trail) {
        const unsigned code = lead * 256 + trail;
        Kind kind = Kind::kPlain;
        if (IsBoxDrawing(code)) {
          kind = Kind::kBoxDrawing;
        } else if (IsSpecialCharacter(code)) {
          kind = Kind::kSpecial;
        } else if (code == space) {
          kind = Kind::kIdeographicSpace;
        } else if (code == full_stop) {
          kind = Kind::kFullStop;
        } else if (code == comma) {
          kind = Kind::kComma;
        } else if (convertible.Contains(code)) {
          kind = Kind::kConvertible;
        }
        if (kind == Kind::kPlain) continue;
        if (row_of_[lead] == 0) {
          row_of_[lead] = static_cast<Byte>(rows_.size());
          rows_.emplace_back();
        }
        rows_[row_of_[lead]][trail] = kind;
      }
    }
  }
  Kind Of(Byte lead, Byte trail) const { return rows_[row_of_[lead]][trail]; }

 private:
  std::array<Byte, 256> row_of_{};
  std::vector<std::array<Kind, 256>> rows_;
};

const CharacterKinds& Kinds() {
  static const CharacterKinds kinds;
  return kinds;
}

// Turns the convertible characters in text[start, end) half-width where they stand; returns the
// new end.
std::size_t ToHalfWidth(char* text, std::size_t start, std::size_t end) {
  const ConvertibleSet& convertible = Convertible();
  std::size_t half_end = start;
  for (std::size_t k = start; k < end; k += 2) {
    text[half_end++] =
        convertible.HalfWidth(static_cast<Byte>(text[k]) * 256u + static_cast<Byte>(text[k + 1]));
  }
  return half_end;
}

// The steps after the URL step, fed the bytes it keeps: the half-width spaces go, then the
// ideographic space, full stop and comma are deleted or replaced, then runs of convertible
// characters turn half-width. A removed space lets a stray lead byte pair with the byte after it,
// so the bytes are paired again here (`pending_` holds a lead byte waiting for its trail). The
// result is written at `text`, never ahead of what has been fed. A local of the walk, so that its
// state can stay in registers: members of an object the written bytes could alias would be read
// again after every byte.
class CharacterSteps {
 public:
  CharacterSteps(char* text, const BuiltInFilterOptions& options)
      : text_(text),
        delete_ideographic_spaces_(options.delete_spaces),
        drop_spaces_(options.delete_spaces && !options.keep_half_width_spaces),
        delete_full_stops_(options.delete_full_stops),
        convert_punctuation_(options.convert_punctuation),
        half_width_(options.half_width),
        keep_short_full_width_(options.keep_short_full_width) {}

  // A double-byte character the URL step kept, left alone by every step here unless a space
  // comes between its bytes or a lead byte before it is waiting.
  void PutPlainPair(Byte lead, Byte trail) {
    if (pending_ != 0 || (drop_spaces_ && trail == ' ')) {
      PutByte(lead);
      PutByte(trail);
      return;
    }
    EndRun();
    Write(lead);
    Write(trail);
  }

  // Any other double-byte character the URL step kept, as its two bytes.
  void PutPair(Byte lead, Byte trail) {
    if (pending_ != 0 || (drop_spaces_ && trail == ' ')) {
      PutByte(lead);
      PutByte(trail);
      return;
    }
    PutChar(lead, trail);
  }

  // A byte the URL step kept.
  void PutByte(Byte byte) {
    if (drop_spaces_ && byte == ' ') return;
    if (pending_ != 0) {
      PutChar(std::exchange(pending_, 0), byte);
      return;
    }
    if (IsSjisLeadByte(byte)) {
      pending_ = byte;
      return;
    }
    EndRun();
    Write(byte);
  }

  // The end of the text: a lead byte still waiting stands alone. Returns the result's length.
  std::size_t Finish() {
    if (pending_ != 0) {
      EndRun();
      Write(pending_);
    }
    EndRun();
    return written_;
  }

 private:
  void Write(Byte byte) { text_[written_++] = static_cast<char>(byte); }

  // A double-byte character after the space deletion: the punctuation steps, then the half-width
  // conversion.
  void PutChar(Byte lead, Byte trail) {
    unsigned code = lead * 256u + trail;
    switch (kinds_.Of(lead, trail)) {
      case Kind::kIdeographicSpace:
        if (delete_ideographic_spaces_) return;
        break;
      case Kind::kFullStop:
        if (delete_full_stops_) return;
        if (convert_punctuation_) code = full_width_period_;
        break;
      case Kind::kComma:
        if (convert_punctuation_) code = full_width_comma_;
        break;
      default:
        break;
    }
    if (half_width_ && convertible_.Contains(code)) {
      if (run_start_ == kNoRun) run_start_ = written_;
    } else {
      EndRun();
    }
    Write(static_cast<Byte>(code >> 8));
    Write(static_cast<Byte>(code & 0xFF));
  }

  // A run of convertible characters ends: it turns half-width unless it is a short one that
  // stays.
  void EndRun() {
    if (run_start_ == kNoRun) return;
    const std::size_t start = std::exchange(run_start_, kNoRun);
    if (keep_short_full_width_ && written_ - start <= kShortRunBytes) return;
    written_ = ToHalfWidth(text_, start, written_);
  }

  static constexpr std::size_t kNoRun = std::string::npos;

  char* const text_;
  const bool delete_ideographic_spaces_;
  const bool drop_spaces_;
  const bool delete_full_stops_;
  const bool convert_punctuation_;
  const bool half_width_;
  const bool keep_short_full_width_;
  const CharacterKinds& kinds_ = Kinds();
  const ConvertibleSet& convertible_ = Convertible();
  const unsigned full_width_period_ = Code(Sjis("．"));
  const unsigned full_width_comma_ = Code(Sjis("，"));
  Byte pending_ = 0;  // 0 (never a lead byte) for none
  std::size_t written_ = 0;
  std::size_t run_start_ = kNoRun;
};

// The steps after the listed strings in one walk over the text, each reading what the one before
// it left, as if run one after the other: box-drawing and special characters go, then URLs, then
// CharacterSteps. The first two remove whole characters of the text as it stands, so they see
// its characters; "HTTP" may be spelt across a removed character. Nothing grows, so the result
// is written over the text behind the reading position.
void RunLateSteps(std::string& text, const BuiltInFilterOptions& options) {
  const CharacterKinds& kinds = Kinds();
  const bool delete_box_drawing = options.delete_box_drawing;
  const bool delete_special = options.delete_special;
  const bool delete_urls = options.delete_urls;
  auto removed = [&](Kind kind) {
    return (kind == Kind::kBoxDrawing && delete_box_drawing) ||
           (kind == Kind::kSpecial && delete_special);
  };
  const char* const data = text.data();
  const std::size_t size = text.size();
  auto at = [data](std::size_t i) { return static_cast<Byte>(data[i]); };
  // Whether "TTP" (in either case) follows `from` once the removed characters are gone.
  auto spells_ttp = [&](std::size_t from) {
    for (const char letter : {'t', 't', 'p'}) {
      while (from + 1 < size && IsSjisLeadByte(at(from)) &&
             removed(kinds.Of(at(from), at(from + 1)))) {
        from += 2;
      }
      if (from >= size || (at(from) | 0x20) != letter) return false;
      ++from;
    }
    return true;
  };
  CharacterSteps steps(text.data(), options);
  bool in_url = false;
  for (std::size_t read = 0; read < size;) {
    const Byte byte = at(read);
    if (IsSjisLeadByte(byte) && read + 1 < size) {
      const Byte trail = at(read + 1);
      read += 2;
      const Kind kind = kinds.Of(byte, trail);
      if (kind == Kind::kPlain) {
        steps.PutPlainPair(byte, trail);
      } else if (!removed(kind)) {
        steps.PutPair(byte, trail);
      } else {
        continue;
      }
      in_url = false;  // a lead byte ends a URL
      continue;
    }
    ++read;
    if (in_url) {
      if (!EndsUrl(byte)) continue;
      in_url = false;
    }
    if (delete_urls && (byte | 0x20) == 'h' && spells_ttp(read)) {
      in_url = true;
      continue;
    }
    steps.PutByte(byte);
  }
  text.resize(steps.Finish());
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

// The last step: the result is built here when a mark is longer than the line feed it replaces.
void ReplaceLineFeeds(std::string& text, const std::string& mark) {
  // A line feed is never part of a double-byte character, so bytes can be looked at alone.
  if (mark.size() <= 1) {
    Compactor rewriter(text);
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) {
      rewriter.Replace(i, 1, mark);
    }
    std::move(rewriter).Finish();
    return;
  }
  const std::size_t feeds = CountByte(text, '\n');
  std::string out(text.size() + feeds * (mark.size() - 1), '\0');
  char* end = out.data();
  for (std::size_t from = 0;;) {
    const std::size_t feed = std::min(text.find('\n', from), text.size());
    std::memcpy(end, text.data() + from, feed - from);
    end += feed - from;
    if (feed == text.size()) break;
    std::memcpy(end, mark.data(), mark.size());
    end += mark.size();
    from = feed + 1;
  }
  text = std::move(out);
}

}  // namespace

bool IsConvertibleFullWidth(Byte lead, Byte trail) {
  return Convertible().Contains(lead * 256u + trail);
}

std::string BuiltInFilter(std::string_view input, const BuiltInFilterOptions& options) {
  std::string text = CopyWithoutReturns(input, options.delete_quoted_lines, options.delete_tabs);
  if (options.delete_repeats) {
    DeleteRepeatedRuns(text, options.merge_repeats);
    DeleteListedStrings(text, options.repeated_strings);
  }
  if (options.delete_box_drawing || options.delete_special || options.delete_urls ||
      options.delete_spaces || options.delete_full_stops || options.convert_punctuation ||
      options.half_width) {
    RunLateSteps(text, options);
  }
  if (options.convert_line_breaks) {
    if (const std::string* mark = LineBreakMark(options.line_break_choice)) {
      ReplaceLineFeeds(text, *mark);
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
