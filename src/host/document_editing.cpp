/*
 * Searches and edits a document held as a list of lines, numbered from 0. LineSearch and
 * NextSearch put the line they find into context_.search_cursor, and the marker-based edits build
 * on them: find a line, add the caller's offset, check the range, then change the lines. Such an
 * edit therefore moves the cursor too, and erasing lines does not adjust it. A bad position ends,
 * depending on the method, in a thrown ScriptError, a kErr code or no change.
 */
#include "host/document_editing.h"

#include <algorithm>

#include "script/script_error.h"
#include "text/half_width.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {

namespace {

bool Contains(const std::string& line, const std::string& s) {
  return SjisFind(line, s) != std::string::npos;
}

void TooLongError(std::size_t limit) {
  throw script::ScriptError(Sjis("文書が制限(") + std::to_string(limit) +
                            Sjis("バイト)を超えました"));
}

// `limit`: the bytes the result may hold (0: any); a longer one is never built.
std::string ReplaceNoCase(const std::string& text, const std::string& before,
                          const std::string& after, bool all, std::size_t limit) {
  // The search position moves on by the length of `before`, so an empty one would not move it at
  // all.
  if (before.empty()) return text;
  std::string result;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = SjisFindNoCase(text, before, from);
    if (at == std::string::npos) break;
    if (limit != 0 && result.size() + (at - from) + after.size() > limit) TooLongError(limit);
    result.append(text, from, at - from);
    result += after;
    // Goes on behind the match in the source text, so inserted text is not searched again: "a" to
    // "aa" turns "aba" into "aabaa" and ends.
    from = at + before.size();
    if (!all) break;
  }
  result.append(text, from, std::string::npos);
  return result;
}

}  // namespace

// Throws and so does not return; callers index into the lines right after it without a further
// check.
void ListIndexError(std::int64_t index) {
  throw script::ScriptError(Sjis("リストのインデックスが範囲を超えています(") +
                            std::to_string(index) + ")");
}

void DocumentEditor::Trace(const std::string& s, std::int32_t found) {
  // Writes only in a workshop run that is not a trial, and only when a trace receiver is set.
  if (!trace_ || !context_.workshop_run || context_.trial_mode) return;
  std::string line = Sjis("検索された文字列") + "\"" + s + "\"" + Sjis("は");
  if (found >= 0) {
    line += std::to_string(found) + Sjis("行目で見つかりました");
  } else {
    line += Sjis("見つかりませんでした");
  }
  trace_(line);
}

std::int32_t DocumentEditor::SearchFrom(const std::string& s, std::size_t from) {
  std::int32_t found = -1;
  if (!s.empty()) {
    for (std::size_t i = from; i < doc_.Count(); ++i) {
      if (Contains(doc_.lines()[i], s)) {
        found = static_cast<std::int32_t>(i);
        break;
      }
    }
  }
  // A miss stores -1, which makes the following NextSearch begin at the top again. An empty `s`
  // counts as a miss.
  context_.search_cursor = found;
  Trace(s, found);
  return found;
}

std::int32_t DocumentEditor::LineSearch(const std::string& s) { return SearchFrom(s, 0); }

std::int32_t DocumentEditor::NextSearch(const std::string& s) {
  const std::int64_t cursor = context_.search_cursor;
  if (cursor >= 0 && cursor + 1 >= static_cast<std::int64_t>(doc_.Count())) {
    Trace(s, -1);
    return -1;
  }
  return SearchFrom(s, cursor < 0 ? 0 : static_cast<std::size_t>(cursor) + 1);
}

std::string DocumentEditor::ReadDocument(std::int64_t ix) {
  if (ix < 0) ListIndexError(ix);
  // Reading past the end gives an empty text, while a negative index throws; WriteDocument throws
  // for both.
  if (ix >= static_cast<std::int64_t>(doc_.Count())) return {};
  return doc_.lines()[static_cast<std::size_t>(ix)];
}

void DocumentEditor::WriteDocument(const std::string& s, std::int64_t ix) {
  if (ix < 0 || ix >= static_cast<std::int64_t>(doc_.Count())) ListIndexError(ix);
  doc_.lines()[static_cast<std::size_t>(ix)] = s;
}

void DocumentEditor::Replace(const std::string& before, const std::string& after, bool all) {
  doc_.SetText(ReplaceNoCase(doc_.Text(), before, after, all, size_limit_));
}

void DocumentEditor::DeleteLine(std::int64_t ix) {
  if (ix < 0) ListIndexError(ix);
  if (ix < static_cast<std::int64_t>(doc_.Count()))
    doc_.lines().erase(doc_.lines().begin() + ix);
}

void DocumentEditor::DeleteLines(std::int64_t ix, std::int64_t count) {
  // Tested before the index, so a count of 0 raises no error even with a negative ix.
  if (count <= 0) return;
  if (ix < 0) ListIndexError(ix);
  // Deleting line ix `count` times over: the lines from ix on, as many as there are, at once.
  const auto size = static_cast<std::int64_t>(doc_.Count());
  if (ix >= size) return;
  const auto first = doc_.lines().begin() + ix;
  // Clamped to the lines left: with 10 lines, ix 8 and count 5, two lines go.
  doc_.lines().erase(first, first + std::min(count, size - ix));
}

// The cut to 1024 bytes counts the converted text, so a longer full-width line may still fit.
// Blanks are trimmed last and therefore count towards the limit.
void DocumentEditor::FullToHalfLine(std::int64_t ix) {
  if (ix < 0) ListIndexError(ix);
  if (ix >= static_cast<std::int64_t>(doc_.Count())) return;
  std::string& line = doc_.lines()[static_cast<std::size_t>(ix)];
  // The desktop's mapping wrote into a buffer of 1024 bytes.
  line = std::string(TrimBlanks(SjisSafeCut(FullToHalf(line), 1024)));
}

std::int32_t DocumentEditor::Clip(const std::string& sx, const std::string& ex, std::int64_t six,
                                  std::int64_t eix, bool next) {
  const std::int32_t remembered = context_.search_cursor;
  const std::int32_t s = LineSearch(sx);
  if (s == -1) {
    // A failed search has set the cursor to -1; a Clip that finds no pair puts the caller's
    // position back.
    context_.search_cursor = remembered;
    return 0;
  }
  const std::int32_t e = next ? NextSearch(ex) : LineSearch(ex);
  if (e == -1) {
    context_.search_cursor = remembered;
    return 0;
  }
  const std::int64_t f = s + six;
  const std::int64_t g = e + eix;
  const auto count = static_cast<std::int64_t>(doc_.Count());
  if (f < 0 || g < 0 || f > count || g > count) {
    if (!Workshop()) return 0;
    return next ? kErrClipNext : kErrClip;
  }
  if (1 <= f && f <= g && g <= count - 1)
    doc_.lines().erase(doc_.lines().begin() + f, doc_.lines().begin() + g + 1);
  return 0;
}

std::int32_t DocumentEditor::DeleteFromTop(const std::string& s, std::int64_t offset) {
  const std::int32_t n = LineSearch(s);
  if (n == -1) return 0;
  const std::int64_t last = n + offset;
  if (last < 0) return Workshop() ? kErrDeleteFromTop : 0;
  auto& lines = doc_.lines();
  if (last + 1 > static_cast<std::int64_t>(lines.size())) {
    // The document is already empty when this error goes out.
    lines.clear();
    ListIndexError(static_cast<std::int64_t>(last));
  }
  lines.erase(lines.begin(), lines.begin() + last + 1);
  return 0;
}

std::int32_t DocumentEditor::DeleteToBottom(const std::string& s, std::int64_t offset) {
  const std::int32_t n = LineSearch(s);
  if (n == -1) return 0;
  const std::int64_t first = n + offset;
  if (first < 0) return 0;
  auto& lines = doc_.lines();
  if (first >= static_cast<std::int64_t>(lines.size())) return Workshop() ? kErrDeleteToBottom : 0;
  lines.erase(lines.begin() + first, lines.end());
  return 0;
}

std::int32_t DocumentEditor::ChangeChr(const std::string& before, const std::string& after,
                                       std::int64_t line, bool all) {
  // A bad line number gives a code here, in the workshop or not, where the other index-based edits
  // throw.
  if (line < 0 || line >= static_cast<std::int64_t>(doc_.Count())) return kErrChangeChr;
  std::string& text = doc_.lines()[static_cast<std::size_t>(line)];
  text = ReplaceNoCase(text, before, after, all, size_limit_);
  return 0;
}

std::int32_t DocumentEditor::DeleteToNull(const std::string& s, std::int64_t offset) {
  const std::int32_t n = LineSearch(s);
  if (n == -1) return 0;
  const std::int64_t at = n + offset;
  if (at < 0) return kErrDeleteToNull;
  auto& lines = doc_.lines();
  // `at` stays fixed, because each erase pulls the next line up to it. For A, B, C, an empty line
  // and D, with `s` finding A and offset 1, B and C go and the empty line stays. If no empty line
  // follows, the error comes after the lines from `at` on have been erased.
  for (;;) {
    if (at >= static_cast<std::int64_t>(lines.size())) ListIndexError(at);
    if (lines[static_cast<std::size_t>(at)].empty()) return 0;
    lines.erase(lines.begin() + at);
  }
}

std::int32_t DocumentEditor::Extract(const std::string& s, std::int64_t start_offset,
                                     std::int64_t end_offset, std::int64_t count,
                                     std::int64_t flag) {
  std::string result;
  std::int64_t n = LineSearch(s);
  for (std::int64_t k = 0; k < count; ++k) {
    if (n == -1) break;
    // Returns before SetText, so one block outside the document leaves all of it unchanged.
    if (n + start_offset < 0 || n + end_offset >= static_cast<std::int64_t>(doc_.Count()))
      return kErrExtract;
    for (std::int64_t j = n + start_offset; j <= n + end_offset; ++j) {
      const std::string& line = doc_.lines()[static_cast<std::size_t>(j)];
      if (flag == -1 && line.empty()) break;
      result += line;
      result += '\r';
    }
    n = NextSearch(s);
  }
  // Set only after the last search, which still needs the old lines. Without a match, or with a
  // count of 0, the document becomes empty.
  doc_.SetText(result);
  return 0;
}

std::int32_t DocumentEditor::TreatBracketLine(std::size_t b, const std::string& bra1,
                                              const std::string& bra2,
                                              const std::string& del_str,
                                              std::int32_t missing_code) {
  std::string& line = doc_.lines()[b];
  if (del_str == "%ALL%") {
    const std::size_t open = SjisFind(line, bra1);
    const std::size_t close = SjisFind(line, bra2);
    if (open == std::string::npos || close == std::string::npos || bra1.empty()) return 0;
    // Steps over the first character of `bra1`, two bytes for a Shift-JIS lead byte, so that it is
    // not cut in half. In "a[bc]d" the brackets are at 1 and 4, bytes 2 and 3 go, and "a[]d" is
    // left.
    const std::size_t from =
        open + (IsSjisLeadByte(static_cast<unsigned char>(bra1[0])) ? 2 : 1);
    if (close > from) line.erase(from, close - from);
    return 0;
  }
  // Looks through the whole line, not only between the brackets, and removes the first occurrence.
  const std::size_t at = del_str.empty() ? std::string::npos : SjisFind(line, del_str);
  if (at == std::string::npos) return missing_code;
  line.erase(at, del_str.size());
  return 0;
}

std::int32_t DocumentEditor::DeleteBetweenBranket(const std::string& bra1,
                                                  const std::string& bra2,
                                                  const std::string& del_str) {
  const std::int32_t b = LineSearch(bra1);
  const std::int32_t c = LineSearch(bra2);
  // Compares the first line of each bracket, so a pair with one side missing also ends here, as -1
  // differs from a line number.
  if (b != c) return kErrBracketNotOneLine;
  if (b == -1) return 0;  // neither bracket occurs: there is no line to work on
  return TreatBracketLine(static_cast<std::size_t>(b), bra1, bra2, del_str,
                          kErrBracketNoDelStr);
}

std::int32_t DocumentEditor::DeleteBetweenBranketAll(const std::string& bra1,
                                                     const std::string& bra2,
                                                     const std::string& del_str) {
  std::int32_t b = LineSearch(bra1);
  std::int32_t c = LineSearch(bra2);
  if (b == -1) return 0;
  for (;;) {
    if (b == c) {
      const std::int32_t code = TreatBracketLine(static_cast<std::size_t>(b), bra1, bra2,
                                                 del_str, kErrBracketAllNoDelStr);
      // Ends the walk at once; lines treated before keep their changes.
      if (code != 0) return code;
    }
    // Goes on from the cursor, which the search for `bra2` left on `c` in the first round and this
    // call leaves on `b` afterwards.
    b = NextSearch(bra1);
    if (b == -1) return 0;
    // A line with `bra1` but without `bra2` ends the walk with 0, and the lines below it stay
    // untouched.
    if (!Contains(doc_.lines()[static_cast<std::size_t>(b)], bra2)) return 0;
    c = b;
  }
}

}  // namespace tovi
