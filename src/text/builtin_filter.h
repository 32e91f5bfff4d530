#pragma once
// The built-in filter: a fixed chain of reductions that makes a mail or page text shorter and
// plainer for a phone screen. Each step is switched by its own setting; the caller reads the
// settings into BuiltInFilterOptions at the moment the chain runs.

#include <string>
#include <string_view>
#include <vector>

namespace tovi {

struct BuiltInFilterOptions {
  bool delete_quoted_lines = false;  // 返信行を削除: lines starting with ">" become empty
  bool delete_tabs = false;          // TABを削除
  bool delete_repeats = false;       // 繰り返し文字列を削除する
  bool merge_repeats = false;  // 繰り返し文字をまとめる: a long run leaves one character
  std::vector<std::string> repeated_strings{};  // 繰り返し文字列の削除リスト, in list order
  bool delete_box_drawing = false;              // 罫線を削除
  bool delete_special = false;                  // 特殊文字削除
  bool delete_urls = false;                     // URLを削除
  bool delete_spaces = false;                   // スペースを削除
  bool delete_full_stops = false;               // 句読点の「。」は削除する
  bool convert_punctuation = false;             // 句読点変換: 。→． and 、→，
  bool half_width = false;                      // 汎用全角半角変換
  bool keep_short_full_width = false;  // J-PHONE用に最適化 and 全角→半角変換を最適化 both on
  bool convert_line_breaks = false;  // 改行コードを削除する
  std::string line_break_choice{};   // 改行文字: the stored item text (Shift_JIS)
  // The item switched mf_DeleteSpace off: half-width spaces stay, the other spaces go.
  bool keep_half_width_spaces = false;
};

// Runs the chain.
std::string BuiltInFilter(std::string_view text, const BuiltInFilterOptions& options);

// True for a character of the set the half-width conversion converts (0-9, A-Z, a-z and 30
// symbols).
bool IsConvertibleFullWidth(unsigned char lead, unsigned char trail);

// The text "文字一覧" shows: the special characters the filter removes.
std::string SpecialCharacterListText();

// The full-stop deletion and the punctuation conversion exclude each other: switching either one on
// switches the other off, and switching either one off switches the other on.
struct PunctuationChoice {
  bool delete_full_stops;
  bool convert_punctuation;
};
PunctuationChoice SetFullStopDeletion(bool on);
PunctuationChoice SetPunctuationConversion(bool on);

// "追加" of the repeated-string list.
enum class AddRepeatedResult {
  kAdded,
  kDuplicate,  // "同じ文字がすでに登録されています"; the field is emptied
  kEmpty,      // "追加する文字が入力されていません"
};
// Adds `field` at its sorted place (byte order; an equal-ignoring-case entry counts as a
// duplicate) and empties `field` unless it was empty.
AddRepeatedResult AddRepeatedString(std::vector<std::string>& list, std::string& field);
// "削除": removes entry `index`; an index outside the list (nothing selected) does nothing.
void RemoveRepeatedString(std::vector<std::string>& list, int index);

}  // namespace tovi
