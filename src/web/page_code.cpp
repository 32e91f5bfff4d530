/*
 * Settles the page's code from its bytes first; the declared charset counts only when detection is
 * ambiguous.
 */
#include "web/page_code.h"

#include "text/jconvert.h"

namespace tovi::web {

std::string PageToShiftJis(std::string_view text, std::string_view charset) {
  const CodeKind source = DetectCode(text);
  if (source == kcEucOrSjis && (charset == "euc-jp" || charset == "x-euc-jp")) {
    return EucToSjis(text);
  }
  return ConvertCode(text, source, kcSjis);
}

}  // namespace tovi::web
