// Any bytes through character-code detection and conversion, the built-in filter with every
// step on and the splitter: no crash, no read past the end, no hang, and the invariants that
// hold for every input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/builtin_filter.h"
#include "text/jconvert.h"
#include "text/sjis_literal.h"
#include "text/splitter.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

tovi::BuiltInFilterOptions EveryStep(bool jphone) {
  tovi::BuiltInFilterOptions options;
  options.delete_quoted_lines = true;
  options.delete_tabs = true;
  options.delete_repeats = true;
  options.merge_repeats = jphone;
  options.repeated_strings = {"--", tovi::Sjis("■■"), "\x81"};
  options.delete_box_drawing = true;
  options.delete_special = true;
  options.delete_urls = true;
  options.delete_spaces = true;
  options.delete_full_stops = !jphone;
  options.convert_punctuation = jphone;
  options.half_width = true;
  options.keep_short_full_width = jphone;
  options.convert_line_breaks = true;
  options.line_break_choice = tovi::Sjis(jphone ? "■に置換え" : "削除する");
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool flag = data[0] & 1;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const tovi::CodeKind kind = tovi::DetectCode(text);
  Check(kind >= tovi::kcAscii && kind <= tovi::kcEucOrSjis);
  for (int target : {int(tovi::kcJis), int(tovi::kcEuc), int(tovi::kcSjis)}) {
    std::string converted = tovi::ConvertCode(text, target);
    if (kind == tovi::kcAscii || kind == tovi::kcBinary || kind == tovi::kcEucOrSjis) {
      Check(converted == text);
    }
  }
  tovi::JisToSjis(text);
  tovi::JisToEuc(text);
  tovi::EucToSjis(text);
  tovi::EucToJis(text);
  tovi::SjisToJis(text);
  tovi::SjisToEuc(text);

  const std::string filtered = tovi::BuiltInFilter(text, EveryStep(flag));
  Check(filtered.find('\r') == std::string::npos);

  tovi::Pieces pieces;
  tovi::SplitOptions options{.piece_size = 2 + data[0] % 40,
                             .max_pieces = data[0] % 60,
                             .jphone_cost = flag,
                             .leave_first_slot = (data[0] & 2) != 0};
  tovi::SplitText(filtered, options, pieces);
  // The pieces, in order, are the text up to where it was cut.
  std::string joined;
  for (int k = 1; k <= tovi::kPieceSlots; ++k) joined += pieces.piece(k);
  Check(filtered.compare(0, joined.size(), joined) == 0);
  Check(pieces.cut_flag() || joined.size() == filtered.size());
  return 0;
}
