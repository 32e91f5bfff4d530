#include "mailformat/line_breaks.h"

#include "text/sjis.h"

namespace tovi {

std::string NormaliseLineBreaks(std::string_view text) { return JoinLines(SplitLines(text)); }

}  // namespace tovi
