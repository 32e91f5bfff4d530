#pragma once
// The conversions between the Japanese character codes in a form that can take a text in
// pieces: each converts as far as the bytes it has decide, and says where it stopped, so that a
// large file is converted chunk by chunk with exactly the bytes the whole-text routines
// (jconvert.h) give.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/jconvert.h"

namespace tovi {

enum class CodeStep { kCopy, kJisToEuc, kJisToSjis, kEucToJis, kEucToSjis, kSjisToJis, kSjisToEuc };

// The conversion ConvertCode applies to a text detected as `source` for `target`.
CodeStep StepFor(CodeKind source, int target);

// What a conversion carries from one piece to the next besides the bytes it left unread.
struct StepState {
  bool two_byte_mode = false;  // inside a JIS two-byte run, reading or writing
  bool ended = false;          // JIS to Shift_JIS met a NUL: nothing more comes out
};

// Appends the conversion of `text` to `out`. Unless `at_end`, stops in front of a character or
// escape that bytes still to come could complete or change (a cut lead byte, a half-width kana
// whose sound mark may follow, ESC cut after one byte) and returns its position: the caller
// hands the bytes from there over again, in front of the next piece. With `at_end`, converts to
// the end as the whole-text routines do (a cut character dropped, JIS two-byte mode left) and
// returns text.size().
std::size_t ConvertStep(CodeStep step, std::string_view text, bool at_end, StepState& state,
                        std::string& out);

}  // namespace tovi
