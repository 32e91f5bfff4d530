#pragma once
// Page copies and differences: the converted text of each visited address is kept in the
// "Web" folder, and a later visit can be cut down to the lines that were not there before.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tovi::web {

// The copy's file name for an address: "http://" removed, "/" as "-sra-", "?" as "-que-",
// the first 100 bytes. A name that the file system would not take as a plain file in its
// folder (empty, ".", "..", a "/" or NUL byte) or that begins with "%" is written as "%" and the
// hex digits of its bytes, so two addresses still share a copy exactly when those 100 bytes agree.
std::string PageCopyName(std::string_view address);

struct DifferenceOptions {
  bool output_difference = true;  // Web差分を出力する
  bool keep_form_lines = true;    // Web差分からフォームを除外
};

// The new lines minus the old ones: each old line removes the first equal new line (ASCII
// letter case ignored), except that form-mark lines stay when so set.
std::vector<std::string> NewLinesOnly(const std::vector<std::string>& new_lines,
                                      const std::vector<std::string>& old_lines,
                                      const DifferenceOptions& options);

// "ウェブ巡回を自動的に行いましたが変更された箇所はありませんでした"
const std::string& NoChangeText();

// The difference step after a conversion. `diff_switch` is the difference switch: while it is
// false a stored copy is ignored once (and the switch set again). Writes the full new text as
// the new copy; returns the text to deliver. `copy_written` reports a failed write.
struct DifferenceResult {
  std::string text;
  bool copy_written = true;
};
DifferenceResult PageDifference(const std::filesystem::path& copy_file, std::string_view text,
                                bool& diff_switch, const DifferenceOptions& options);

}  // namespace tovi::web
