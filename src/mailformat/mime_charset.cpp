#include "mailformat/mime_charset.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <vector>

#include "text/code_page.h"
#include "text/iconv_cache.h"
#include "text/jconvert.h"
#include "text/sjis.h"

namespace tovi {
namespace {

// Opening a descriptor loads its charset's module and closing the last one unloads it again,
// which costs more than a whole mail's conversion; the relay's workers come and go, so the
// modules the mail format needs stay loaded for the life of the program, and each thread keeps
// its own open descriptors. These converters are closed at exit like everything else.
class PinnedCharsets {
 public:
  PinnedCharsets() {
    for (const char* charset : {"CP932", "ISO-2022-JP", "EUC-JP-MS"}) {
      iconv_t converter = iconv_open(charset, "UTF-8");
      if (converter != reinterpret_cast<iconv_t>(-1)) converters_.push_back(converter);
    }
  }
  ~PinnedCharsets() {
    for (iconv_t converter : converters_) iconv_close(converter);
  }
  PinnedCharsets(const PinnedCharsets&) = delete;
  PinnedCharsets& operator=(const PinnedCharsets&) = delete;

 private:
  std::vector<iconv_t> converters_;
};

iconv_t CachedIconv(const char* to, const char* from) {
  PinCharsetModules();
  return ThreadIconv(to, from);
}

bool IsValidUtf8(std::string_view text) {
  std::string unused;
  return ConvertStrictly("UTF-8", "UTF-8", text, unused);
}

}  // namespace

void PinCharsetModules() { static const PinnedCharsets pinned; }

bool ConvertStrictly(const char* to, const char* from, std::string_view text, std::string& out) {
  iconv_t cd = CachedIconv(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  char* src = const_cast<char*>(text.data());
  std::size_t left = text.size();
  char buffer[4096];
  for (;;) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    std::size_t rc =
        left > 0 ? iconv(cd, &src, &left, &dst, &room) : iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buffer, dst - buffer);
    if (rc == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      return false;
    }
    if (left == 0 && dst == buffer) return true;
  }
}

std::string UndeclaredToSjis(std::string_view bytes) {
  if (HasHighBytes(bytes) && IsValidUtf8(bytes)) return Utf8ToSjis(bytes);
  return ConvertCode(bytes, kcSjis);
}

std::string MimeTextToSjis(std::string_view charset, std::string_view bytes) {
  const std::string label = SjisToLower(TrimBlanks(charset));
  if (label.empty() || label == "us-ascii" || label == "ascii") return UndeclaredToSjis(bytes);
  static constexpr std::string_view kSjisLabels[] = {"shift_jis", "shift-jis",   "sjis",  "x-sjis",
                                                     "ms_kanji",  "windows-31j", "cp932", "ms932"};
  std::string out;
  if (std::find(std::begin(kSjisLabels), std::end(kSjisLabels), label) != std::end(kSjisLabels)) {
    ConvertToSjis("CP932", bytes, out);
  } else if (label == "euc-jp" || label == "x-euc-jp" || label == "eucjp") {
    ConvertToSjis("EUC-JP-MS", bytes, out);
  } else if (label.rfind("iso-2022-jp", 0) == 0 || label == "csiso2022jp") {
    // Mapped by arithmetic rather than by iconv's table, which refuses the NEC rows.
    out = JisToSjis(bytes);
  } else if (!ConvertToSjis(label, bytes, out)) {
    return UndeclaredToSjis(bytes);
  }
  return out;
}

}  // namespace tovi
