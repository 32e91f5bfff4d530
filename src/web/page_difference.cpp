#include "web/page_difference.h"

#include <deque>
#include <unordered_map>

#include "platform/files.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"
#include "web/text_scan.h"

namespace tovi::web {
namespace {

// A "/" can survive the replacement after a byte that opens a double-byte character (in text
// that is not valid Shift_JIS), so the finished name is checked byte by byte.
bool NeedsHexName(std::string_view name) {
  return name.empty() || name == "." || name == ".." || name.front() == '%' ||
         name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos;
}

std::string HexName(std::string_view name) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "%";
  for (unsigned char byte : name) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}

}  // namespace

std::string PageCopyName(std::string_view address) {
  std::string name = ReplaceAllNoCase(address, "http://", "");
  name = SjisReplaceAll(name, "/", "-sra-");
  name = SjisReplaceAll(name, "?", "-que-");
  // A plain byte cut: two addresses share a copy exactly when these bytes agree.
  if (name.size() > 100) name.resize(100);
  return NeedsHexName(name) ? HexName(name) : name;
}

std::vector<std::string> NewLinesOnly(const std::vector<std::string>& new_lines,
                                      const std::vector<std::string>& old_lines,
                                      const DifferenceOptions& options) {
  // For each line text (upper-cased), the new lines holding it that are still there.
  std::unordered_map<std::string, std::deque<std::size_t>> remaining;
  for (std::size_t i = 0; i < new_lines.size(); ++i) {
    remaining[SjisToUpper(new_lines[i])].push_back(i);
  }
  std::vector<bool> removed(new_lines.size(), false);
  const std::string& form_mark = Sjis("⊂");
  for (const std::string& old_line : old_lines) {
    auto found = remaining.find(SjisToUpper(old_line));
    if (found == remaining.end() || found->second.empty()) continue;
    const std::size_t first = found->second.front();
    // A kept form line stays the first match, so it absorbs every later equal old line too.
    if (options.keep_form_lines && SjisFind(new_lines[first], form_mark) != std::string::npos) {
      continue;
    }
    removed[first] = true;
    found->second.pop_front();
  }
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < new_lines.size(); ++i) {
    if (!removed[i]) kept.push_back(new_lines[i]);
  }
  return kept;
}

const std::string& NoChangeText() {
  return Sjis("ウェブ巡回を自動的に行いましたが変更された箇所はありませんでした");
}

DifferenceResult PageDifference(const std::filesystem::path& copy_file, std::string_view text,
                                bool& diff_switch, const DifferenceOptions& options) {
  const std::vector<std::string> new_lines = SplitLines(text);
  std::vector<std::string> lines = new_lines;
  if (std::optional<std::string> copy = ReadWholeFile(copy_file)) {
    std::vector<std::string> old_lines;
    if (diff_switch) {
      old_lines = SplitLines(*copy);
    } else {
      diff_switch = true;
    }
    if (options.output_difference) lines = NewLinesOnly(lines, old_lines, options);
  }
  DifferenceResult result;
  result.text = lines.empty() ? NoChangeText() : JoinLines(lines);
  result.copy_written = WriteWholeFile(copy_file, JoinLines(new_lines));
  return result;
}

}  // namespace tovi::web
