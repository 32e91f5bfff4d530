#pragma once
// The Japanese half-width mapping: full-width letters, digits and symbols become ASCII,
// full-width katakana and the punctuation that has half-width forms become JIS X 0201
// half-width kana (voiced and semi-voiced letters split into the letter and its own mark:
// ガ → ｶﾞ, パ → ﾊﾟ, ヴ → ｳﾞ), and the ideographic space becomes a space. Everything else,
// hiragana and kanji included, is copied unchanged.

#include <string>
#include <string_view>

namespace tovi {

// The half-width form of the double-byte character (lead, trail); empty when it has none.
std::string_view HalfWidthForm(unsigned char lead, unsigned char trail);

// Maps a whole Shift_JIS text.
std::string FullToHalf(std::string_view sjis);

}  // namespace tovi
