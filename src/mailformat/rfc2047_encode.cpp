#include "mailformat/rfc2047_encode.h"

#include <algorithm>
#include <vector>

#include "mailformat/header_fold.h"
#include "mailformat/mime_charset.h"
#include "text/base64.h"
#include "text/code_page.h"

namespace tovi {
namespace {

// A name longer than this still leaves the first word some room.
constexpr std::size_t kMaxNameRoom = 40;

std::size_t Utf8CharLength(std::string_view text, std::size_t pos) {
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(length, text.size() - pos);
}

}  // namespace

// Written here rather than with g_mime_utils_header_encode_text, whose words the phones would
// receive in other bytes: it writes ISO-2022-JP words in "Q" with a lower-case label, leaves
// ASCII words outside them, and keeps a long text in one word past the line length instead of
// cutting it. Each ISO-2022-JP word here is converted whole, so that it is back in ASCII at its
// end, as Japanese phones expect.
std::string EncodeWords(std::string_view utf8, std::size_t first_line_used) {
  if (!HasHighBytes(utf8)) return std::string(utf8);
  std::string probe;
  const bool jis = ConvertStrictly("ISO-2022-JP", "UTF-8", utf8, probe);
  const std::string prefix = jis ? "=?ISO-2022-JP?B?" : "=?UTF-8?B?";
  std::vector<std::string> words;
  auto room = [&] {
    // A continuation line starts with the fold's space.
    const std::size_t line = words.empty()
                                 ? kMaxEncodedLine - std::min(first_line_used, kMaxNameRoom)
                                 : kMaxEncodedLine - 1;
    return line - prefix.size() - 2;
  };
  // Most texts fit one word; only a longer one is cut, character by character.
  const std::string whole = Base64Encode(jis ? probe : std::string(utf8));
  if (whole.size() <= room()) return prefix + whole + "?=";
  std::string chunk;
  std::string encoded_chunk;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t length = Utf8CharLength(utf8, pos);
    std::string candidate = chunk + std::string(utf8.substr(pos, length));
    std::string encoded = candidate;
    if (jis) ConvertStrictly("ISO-2022-JP", "UTF-8", candidate, encoded);
    if (!chunk.empty() && Base64Encode(encoded).size() > room()) {
      words.push_back(prefix + Base64Encode(encoded_chunk) + "?=");
      chunk.clear();
      continue;
    }
    chunk = std::move(candidate);
    encoded_chunk = std::move(encoded);
    pos += length;
  }
  if (!chunk.empty()) words.push_back(prefix + Base64Encode(encoded_chunk) + "?=");
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) out += kFold;
    out += words[i];
  }
  return out;
}

}  // namespace tovi
