#pragma once
// One hexadecimal digit's value, for the codecs that read "=XX" and "0x..." forms.

namespace tovi {

// 0–15 for "0"–"9", "A"–"F" and "a"–"f"; -1 for any other byte.
int HexValue(char c);

}  // namespace tovi
