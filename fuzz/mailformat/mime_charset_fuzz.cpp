// The charset label and the text of a received part are both outside input: the first line is
// the label, the rest the text.

#include "fuzz_check.h"
#include "mailformat/mime_charset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw = tovi::fuzz::Bytes(data, size);
  const std::size_t newline = raw.find('\n');
  const std::string_view label = raw.substr(0, newline);
  const std::string_view text =
      newline == std::string_view::npos ? std::string_view() : raw.substr(newline + 1);
  tovi::MimeTextToSjis(label, text);
  tovi::UndeclaredToSjis(raw);
  std::string out;
  tovi::ConvertStrictly("ISO-2022-JP", "UTF-8", raw, out);
  return 0;
}
