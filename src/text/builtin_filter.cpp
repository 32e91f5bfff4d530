#include "text/builtin_filter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "text/builtin_filter_listed.h"
#include "text/byte_find.h"
#include "text/filter_late_steps.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovi {
namespace {

// The bytes a pass looks at side by side.
constexpr std::size_t kBlockBytes = 16;

// Runs of more equal characters than this are removed.
constexpr int kAllowedRepeats = 6;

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

// Copies `part` to `end` without its carriage returns (when it may have any) and tabs (when
// asked), a stretch between two of them at a time; returns the new end.
char* CopyKept(std::string_view part, bool returns, bool tabs, char* end) {
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t next_return = returns ? part.find('\r') : kNone;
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

// The lines as SplitLines finds them copied to `end`, a quoted one emptied, each followed by a
// line feed (the CR LF they are joined with, less its carriage return), without tabs when asked;
// returns the new end. Inside a line, 16 bytes at a time are copied (or passed over in a quoted
// one) up to the next line break or tab; the result never runs ahead of the text it is made of,
// so a whole block stored at `end` stays inside a buffer of the text's size.
char* CopyLines(std::string_view text, bool tabs, char* end) {
  bool line_start = true;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size();) {
#if defined(__SSE2__)
    if (!line_start && i + kBlockBytes <= text.size()) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                    _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
      if (tabs) breaks = _mm_or_si128(breaks, _mm_cmpeq_epi8(block, _mm_set1_epi8('\t')));
      const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(breaks));
      const std::size_t length = stops == 0 ? kBlockBytes : __builtin_ctz(stops);
      if (!quoted) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(end), block);
        end += length;
      }
      i += length;
      if (stops == 0) continue;
    }
#endif
    const char byte = text[i++];
    if (line_start) {
      line_start = false;
      quoted = byte == '>';
    }
    if (byte == '\r' || byte == '\n') {
      *end++ = '\n';
      if (byte == '\r' && i < text.size() && text[i] == '\n') ++i;
      line_start = true;
    } else if (!quoted && !(tabs && byte == '\t')) {
      *end++ = byte;
    }
  }
  if (!line_start) *end++ = '\n';  // the last line had no line break
  return end;
}

// The first copy of the text: carriage returns always go, tabs when asked; with quoted lines
// asked, the lines as CopyLines makes them. Room is kept for `growth` more bytes per byte of the
// copy, which the line-break step may fill in place.
std::string CopyWithoutReturns(std::string_view text, bool quoted_lines, bool tabs,
                               std::size_t growth) {
  // Written into a buffer sized for the worst case: a line break of one byte or none (the last
  // line's) becomes one line feed, so the text grows by one byte at most.
  std::string out;
  out.reserve((text.size() + 1) * (1 + growth));
  out.resize(text.size() + 1);
  char* end = quoted_lines ? CopyLines(text, tabs, out.data())
                           : CopyKept(text, /*returns=*/true, tabs, out.data());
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

// The last step. A mark longer than the line feed it replaces makes the text longer: it is moved
// up in place from its end, into the room the first copy kept, 16 bytes at a time between line
// feeds. The written end never falls below the read end (each line feed still ahead adds the
// mark's extra bytes), so a block stored whole just below the written end overwrites only bytes
// already read.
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
  std::size_t from = text.size();  // the bytes before `from` are still to move
  text.resize(text.size() + feeds * (mark.size() - 1));
  char* const data = text.data();
  std::size_t to = text.size();  // where they end
  auto put_mark = [&] {
    to -= mark.size();
    std::memcpy(data + to, mark.data(), mark.size());
  };
#if defined(__SSE2__)
  const __m128i feed = _mm_set1_epi8('\n');
  while (to > from && from >= kBlockBytes) {
    const __m128i block =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from - kBlockBytes));
    const unsigned feeds_here =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feed)));
    if (feeds_here == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(data + to - kBlockBytes), block);
      to -= kBlockBytes;
      from -= kBlockBytes;
      continue;
    }
    // The bytes after the block's last line feed; those before it are read again.
    const std::size_t after = kBlockBytes - 1 - (31 - __builtin_clz(feeds_here));
    std::memmove(data + to - after, data + from - after, after);
    to -= after;
    from -= after + 1;
    put_mark();
  }
#endif
  while (to > from) {
    const char byte = data[--from];
    if (byte == '\n') {
      put_mark();
    } else {
      data[--to] = byte;
    }
  }
}

}  // namespace

std::string BuiltInFilter(std::string_view input, const BuiltInFilterOptions& options) {
  const std::string* mark =
      options.convert_line_breaks ? LineBreakMark(options.line_break_choice) : nullptr;
  const std::size_t growth = mark != nullptr && mark->size() > 1 ? mark->size() - 1 : 0;
  std::string text =
      CopyWithoutReturns(input, options.delete_quoted_lines, options.delete_tabs, growth);
  if (options.delete_repeats) {
    DeleteRepeatedRuns(text, options.merge_repeats);
    EraseListedStrings(text, options.repeated_strings);
  }
  if (options.delete_box_drawing || options.delete_special || options.delete_urls ||
      options.delete_spaces || options.delete_full_stops || options.convert_punctuation ||
      options.half_width) {
    RunLateSteps(text, options);
  }
  if (mark != nullptr) ReplaceLineFeeds(text, *mark);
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
