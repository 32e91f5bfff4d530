/*
 * Decides whether bytes of unknown encoding are UTF-8 and, if so, converts them to Shift_JIS.
 * UserTextToSjis takes them as UTF-8 when they open with a byte order mark, or when
 * IsUtf8WithHighBytes finds every sequence well-formed and at least one longer than a byte; other
 * bytes are returned as they came. Conversion goes line by line so that lines that lost a
 * character can be reported by number, from 1.
 */
#include "text/user_text.h"

#include <algorithm>

#include "text/code_page.h"

namespace tovi {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf8Geta = "\xE3\x80\x93";

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed sequence at `at` (the table of RFC 3629), 0 when there is none.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;   // overlong
    if (lead == 0xED) second_high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;   // overlong
    if (lead == 0xF4) second_high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // The size test must come first, as it keeps byte(1) inside the text: E3 81 at the very end
  // needs three bytes, has two, and gives 0.
  if (at + length > text.size() || byte(1) < second_low || byte(1) > second_high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!IsContinuation(byte(k))) return 0;
  }
  return length;
}

std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

bool IsUtf8WithHighBytes(std::string_view bytes) {
  bool high = false;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = SequenceLength(bytes, at);
    if (length == 0) return false;
    high = high || length > 1;
    at += length;
  }
  return high;
}

UserText UserTextToSjis(std::string_view bytes) {
  const bool marked = bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark;
  if (marked) bytes.remove_prefix(kByteOrderMark.size());
  // A mark settles the matter alone, so marked text is converted even when the rest is plain ASCII
  // or malformed.
  if (!marked && !IsUtf8WithHighBytes(bytes)) return UserText{.sjis = std::string(bytes)};
  UserText text{.converted = true};
  text.sjis.reserve(bytes.size());
  std::size_t number = 1;
  // With <=, an empty last line still gets its turn: "a\n" runs with start 0, then with start 2,
  // where the break ends the loop without adding a newline.
  for (std::size_t start = 0; start <= bytes.size(); ++number) {
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    const std::string_view line = bytes.substr(start, end - start);
    const std::string converted = Utf8ToSjis(line);
    // A "〓" more than the line had is a character that Shift_JIS cannot hold.
    if (Count(converted, kSjisGeta) > Count(line, kUtf8Geta)) text.replaced_lines.push_back(number);
    text.sjis += converted;
    if (end == bytes.size()) break;
    text.sjis += '\n';
    start = end + 1;
  }
  return text;
}

}  // namespace tovi
