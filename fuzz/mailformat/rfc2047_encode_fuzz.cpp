// A subject to send comes from a received mail: any Shift_JIS text encodes into ASCII words
// within the line length, and the words decode back to the text.

#include "fuzz_check.h"
#include "mailformat/header_fold.h"
#include "mailformat/mime_charset.h"
#include "mailformat/rfc2047_decode.h"
#include "mailformat/rfc2047_encode.h"
#include "text/code_page.h"

namespace {

void CheckLines(std::string_view folded, std::size_t first_line_used) {
  std::size_t used = std::min<std::size_t>(first_line_used, 40);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = folded.find('\n', start);
    const std::string_view line = folded.substr(start, end - start);
    tovi::fuzz::Check(line.size() + used <= tovi::kMaxEncodedLine);
    if (end == std::string_view::npos) return;
    start = end + 1;
    used = 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t first_line_used = data[0];
  const std::string utf8 = tovi::SjisToUtf8(tovi::fuzz::Bytes(data + 1, size - 1));
  const std::string folded = tovi::EncodeWords(utf8, first_line_used);
  if (!tovi::HasHighBytes(utf8)) {
    tovi::fuzz::Check(folded == utf8);
    return 0;
  }
  tovi::fuzz::Check(!tovi::HasHighBytes(folded));
  CheckLines(folded, first_line_used);
  // A NUL ends a JIS text, and an ESC in the text is read as the start of an escape sequence.
  if (utf8.find_first_of(std::string_view("\0\x1b", 2)) == std::string::npos) {
    tovi::fuzz::Check(tovi::DecodeHeaderWords(folded) == tovi::Utf8ToSjis(utf8));
  }
  return 0;
}
