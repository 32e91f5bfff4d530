/*
 * Scans the text once, counting letters modulo four, and accepts only whole groups with nothing
 * but line breaks after the padding.
 */
#include "mailformat/base64_form.h"

namespace tovi {

bool IsCanonicalBase64(std::string_view text) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t in_group = 0;
  bool padded = false;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '\r' || c == '\n') {
      if (in_group != 0) return false;
    } else if (padded) {
      return false;
    } else if (c == '=') {
      if (in_group < 2) return false;
      // For "QQ==" the count is 2, so the second "=" is consumed here; "QUI=" has 3 and needs no
      // other.
      if (in_group == 2 && (++pos == text.size() || text[pos] != '=')) return false;
      padded = true;
      in_group = 0;
    } else if (kAlphabet.find(c) != std::string_view::npos) {
      in_group = (in_group + 1) % 4;
    } else {
      return false;
    }
  }
  return in_group == 0;
}

}  // namespace tovi
