/*
 * Turns a list control's contents into lines of text and back. Encoder and decoder walk the same
 * sequence with nothing but position to tell the values apart, so a change to one needs the same
 * change in the other, and a file must be decoded with the layout it was encoded with.
 */
#include "settings/list_control_data.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "text/sjis.h"

namespace tovi {
namespace {

constexpr std::string_view kCr = "%%CR%%";
constexpr std::string_view kLf = "%%LF%%";
// A row count beyond this is taken as damage rather than data.
constexpr long kMaxCount = 1'000'000;

// A raw break inside a text would split it into two lines and shift every value after it. "a\r\nb"
// becomes "a%%CR%%%%LF%%b".
std::string EscapeBreaks(std::string_view text) {
  return SjisReplaceAll(SjisReplaceAll(text, "\r", kCr), "\n", kLf);
}

std::string UnescapeBreaks(std::string_view text) {
  return SjisReplaceAll(SjisReplaceAll(text, kCr, "\r"), kLf, "\n");
}

// The whole trimmed text must be a number from 0 to kMaxCount: "12" gives 12, while "", "12x",
// "-1" and "1000001" give nullopt, which ends the decoding.
std::optional<long> ParseCount(std::string_view text) {
  text = TrimBlanks(text);
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 0 || value > kMaxCount) return std::nullopt;
  return value;
}

constexpr int kDefaultWidth = 30;

// Unlike a bad count, a bad width does not stop the decoding, since the number of lines that
// follow does not depend on it.
int ParseWidth(std::string_view text) {
  text = TrimBlanks(text);
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return (error == std::errc() && end == text.data() + text.size()) ? value : kDefaultWidth;
}

// Keeps a reference, so the lines must outlive the reader.
class LineReader {
 public:
  LineReader(const std::vector<std::string>& lines, std::size_t start)
      : lines_(lines), at_(start) {}
  const std::string* Next() { return at_ < lines_.size() ? &lines_[at_++] : nullptr; }

 private:
  const std::vector<std::string>& lines_;
  std::size_t at_;
};

}  // namespace

std::vector<std::string> EncodeListFile(const ListControlData& data, ListFileLayout layout) {
  std::vector<std::string> lines;
  lines.emplace_back(kListFileMarker);
  // A row with more texts than the list has columns widens the list rather than lose them.
  std::size_t columns = data.column_widths.size();
  // The caption is a column too but is not in `texts`, hence the + 1: a row with 3 texts needs 4
  // columns.
  for (const ListRow& row : data.rows) columns = std::max(columns, row.texts.size() + 1);
  lines.push_back(std::to_string(columns));
  lines.emplace_back(data.check_boxes ? "-1" : "0");
  for (std::size_t c = 0; c < columns; ++c) {
    lines.push_back(std::to_string(c < data.column_widths.size() ? data.column_widths[c]
                                                                 : kDefaultWidth));
  }
  lines.push_back(std::to_string(data.rows.size()));
  for (const ListRow& row : data.rows) {
    lines.push_back(EscapeBreaks(row.caption));
    if (layout.check_state_lines) lines.emplace_back(row.checked ? "-1" : "0");
    // Short rows are padded with empty lines so that each row takes the same number; otherwise the
    // decoder would read the next caption as a text.
    for (std::size_t c = 1; c < columns; ++c) {
      lines.push_back(c - 1 < row.texts.size() ? EscapeBreaks(row.texts[c - 1]) : "");
    }
  }
  return lines;
}

DecodedListFile DecodeListFile(const std::vector<std::string>& lines, ListFileLayout layout) {
  DecodedListFile result;
  result.had_marker = !lines.empty() && TrimBlanks(lines[0]) == kListFileMarker;
  if (!result.had_marker && !layout.accept_without_marker) return result;
  LineReader reader(lines, result.had_marker ? 1 : 0);

  const std::string* line = reader.Next();
  std::optional<long> columns = line ? ParseCount(*line) : std::nullopt;
  if (!columns) return result;
  line = reader.Next();
  if (!line) return result;
  result.data.check_boxes = TrimBlanks(*line) == "-1";
  for (long c = 0; c < *columns; ++c) {
    line = reader.Next();
    if (!line) return result;
    result.data.column_widths.push_back(ParseWidth(*line));
  }
  line = reader.Next();
  std::optional<long> rows = line ? ParseCount(*line) : std::nullopt;
  if (!rows) return result;
  for (long r = 0; r < *rows; ++r) {
    ListRow row;
    line = reader.Next();
    if (!line) return result;
    row.caption = UnescapeBreaks(*line);
    if (layout.check_state_lines) {
      line = reader.Next();
      if (!line) return result;
      row.checked = TrimBlanks(*line) == "-1";
    }
    for (long c = 1; c < *columns; ++c) {
      line = reader.Next();
      if (!line) return result;
      row.texts.push_back(UnescapeBreaks(*line));
    }
    // Added only once all its lines were read, so an early return above leaves no partial row.
    result.data.rows.push_back(std::move(row));
  }
  result.complete = true;
  return result;
}

}  // namespace tovi
