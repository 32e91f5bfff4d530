/*
 * Encodes bytes as Base64 and decodes it leniently, without reporting errors. Both directions go
 * through a 24-bit group: up to three bytes on one side, four six-bit characters on the other,
 * with short groups filled up by zero bits.
 */
#include "text/base64.h"

#include <array>

namespace tovi {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<unsigned char, 256> MakeDecodeTable() {
  std::array<unsigned char, 256> table{};
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
  }
  return table;
}

constexpr auto kDecode = MakeDecodeTable();

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::size_t left = bytes.size() - i;
    unsigned b0 = static_cast<unsigned char>(bytes[i]);
    // Missing bytes count as zero: "Ma" gives the group 0x4D6100 and the text "TWE=".
    unsigned b1 = left > 1 ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    unsigned b2 = left > 2 ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    unsigned group = (b0 << 16) | (b1 << 8) | b2;
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    out += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  std::string out;
  // Enough for the longest result, three bytes for each whole or partial group: ten characters
  // reserve 9 bytes.
  out.reserve(text.size() / 4 * 3 + 3);
  std::size_t i = 0;
  while (i < text.size()) {
    // Tested only between groups; a line break inside a group of four is taken as a character of
    // zero bits.
    if (IsLineBreak(text[i])) {
      ++i;
      continue;
    }
    std::string_view group = text.substr(i, 4);
    i += group.size();
    unsigned bits = 0;
    std::size_t data_chars = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      // A short last group is filled with "=" so its bits stay at the top of the 24: "TWE" has
      // three data characters and yields two bytes, a lone character none.
      char c = k < group.size() ? group[k] : '=';
      if (c != '=') ++data_chars;
      bits = (bits << 6) | (c == '=' ? 0 : kDecode[static_cast<unsigned char>(c)]);
    }
    bool third_is_pad = group.size() > 2 && group[2] == '=';
    bool fourth_is_pad = group.size() > 3 && group[3] == '=';
    std::size_t produce = third_is_pad ? 1 : fourth_is_pad ? 2 : 3;
    // A group cut short by the end of the text holds fewer bytes than a whole one.
    if (group.size() < 4) produce = data_chars > 1 ? data_chars - 1 : 0;
    if (produce >= 1) out += static_cast<char>((bits >> 16) & 0xFF);
    if (produce >= 2) out += static_cast<char>((bits >> 8) & 0xFF);
    if (produce >= 3) out += static_cast<char>(bits & 0xFF);
  }
  return out;
}

}  // namespace tovi
