#include "mailformat/rfc2047_decode.h"

#include <optional>

#include "mailformat/mime_charset.h"
#include "text/base64.h"
#include "text/hex_digit.h"

namespace tovi {
namespace {

// The "Q" encoding: "_" is a space, "=XX" a byte; an "=" without two digits stays as it is.
std::string QDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      out += ' ';
    } else if (text[i] == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One encoded word at `pos`; its decoded Shift_JIS and its length.
bool DecodeWordAt(std::string_view raw, std::size_t pos, std::string& sjis, std::size_t& length) {
  std::optional<EncodedWord> word = ReadEncodedWord(raw.substr(pos));
  if (!word) return false;
  sjis = MimeTextToSjis(word->charset, word->bytes);
  length = word->length;
  return true;
}

}  // namespace

std::optional<EncodedWord> ReadEncodedWord(std::string_view raw) {
  if (raw.compare(0, 2, "=?") != 0) return std::nullopt;
  const std::size_t q1 = raw.find('?', 2);
  if (q1 == std::string_view::npos || q1 + 2 >= raw.size() || raw[q1 + 2] != '?') {
    return std::nullopt;
  }
  const char encoding = raw[q1 + 1];
  const std::size_t end = raw.find("?=", q1 + 3);
  if (end == std::string_view::npos) return std::nullopt;
  EncodedWord word;
  word.charset = std::string(raw.substr(2, q1 - 2));
  // RFC 2231 adds a language after "*".
  if (std::size_t star = word.charset.find('*'); star != std::string::npos) {
    word.charset.resize(star);
  }
  word.encoding = encoding;
  word.text = raw.substr(q1 + 3, end - q1 - 3);
  if (encoding == 'B' || encoding == 'b') {
    word.bytes = Base64Decode(word.text);
  } else if (encoding == 'Q' || encoding == 'q') {
    word.bytes = QDecode(word.text);
  } else {
    return std::nullopt;
  }
  word.length = end + 2;
  return word;
}

// Written here rather than with g_mime_utils_header_decode_text, which goes through UTF-8 with
// iconv's tables: it loses the NEC rows of ISO-2022-JP words (①, ㈱) and the code page 932
// characters of Shift_JIS ones, reads undeclared 8-bit text as Latin-1 rather than by its bytes,
// and drops an unfinished "=" escape at a word's end. What GMime does read as we do, the
// extended parameters and the addresses, it reads for us (rfc2231.cpp, mail_address.cpp).
std::string DecodeHeaderWords(std::string_view raw) {
  std::string out;
  std::string pending_blank;  // blanks between two encoded words are dropped
  bool after_word = false;
  std::size_t pos = 0;
  std::string plain;
  auto flush_plain = [&] {
    if (!plain.empty()) out += UndeclaredToSjis(plain);
    plain.clear();
  };
  while (pos < raw.size()) {
    std::string decoded;
    std::size_t length = 0;
    if (DecodeWordAt(raw, pos, decoded, length)) {
      if (!after_word) plain += pending_blank;
      pending_blank.clear();
      flush_plain();
      out += decoded;
      pos += length;
      after_word = true;
      continue;
    }
    const char c = raw[pos++];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (c == ' ' || c == '\t') pending_blank += c;
      continue;
    }
    plain += pending_blank;
    pending_blank.clear();
    plain += c;
    after_word = false;
  }
  if (!after_word) plain += pending_blank;
  flush_plain();
  return out;
}

}  // namespace tovi
