#pragma once
// Encoded words in header texts (RFC 2047), read into Shift_JIS.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovi {

// A header text with its "=?charset?B|Q?text?=" words decoded, as Shift_JIS. Blanks between
// two encoded words are dropped; plain text around them is read as UndeclaredToSjis does; a
// word that is not well formed stays as it came.
std::string DecodeHeaderWords(std::string_view raw);

// One encoded word "=?charset?B|Q?text?=" as it came and its bytes once transfer-decoded.
struct EncodedWord {
  std::string charset;  // any RFC 2231 language dropped
  char encoding = 0;    // 'B', 'b', 'Q' or 'q'
  std::string_view text;
  std::string bytes;
  std::size_t length = 0;  // of the whole word
};

// The encoded word at the start of `raw`, read as DecodeHeaderWords reads it; nothing when
// `raw` does not start with one.
std::optional<EncodedWord> ReadEncodedWord(std::string_view raw);

}  // namespace tovi
