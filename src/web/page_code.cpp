#include "web/page_code.h"

#include "text/jconvert.h"

namespace tovi::web {

std::string PageToShiftJis(std::string_view text, std::string_view charset) {
  if (DetectCode(text) == kcEucOrSjis && (charset == "euc-jp" || charset == "x-euc-jp")) {
    return EucToSjis(text);
  }
  return ConvertCode(text, kcSjis);
}

}  // namespace tovi::web
