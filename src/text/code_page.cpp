#include "text/code_page.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "text/iconv_cache.h"
#include "text/sjis.h"
#include "text/sjis_utf8_memo.h"

namespace tovi {
namespace {

constexpr const char* kCodePage932 = "CP932";

// Converts all of `in` with `cd`; `on_bad` is called for an input byte sequence that cannot be
// converted and returns how many input bytes to skip after appending its replacement.
template <typename OnBad>
void RunIconv(iconv_t cd, std::string_view in, std::string& out, OnBad on_bad) {
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char buffer[4096];
  while (src_left > 0) {
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buffer, dst - buffer);
    if (rc != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a truncated sequence at the end): replace and skip.
    std::size_t skip = on_bad(std::string_view(src, src_left), out);
    src += skip;
    src_left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* dst = buffer;
  std::size_t dst_left = sizeof buffer;
  iconv(cd, nullptr, nullptr, &dst, &dst_left);
  out.append(buffer, dst - buffer);
}

constexpr std::string_view kUtf8Geta = "\xE3\x80\x93";

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

// Bytes of the UTF-8 sequence starting the text (1 for a stray byte).
std::size_t Utf8SequenceLength(std::string_view text) {
  unsigned char lead = static_cast<unsigned char>(text[0]);
  if (lead < 0xC0 || lead >= 0xF8) return 1;
  std::size_t len = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // Skip the lead and the continuation bytes that follow it, never a byte of the next character.
  std::size_t i = 1;
  while (i < len && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}

}  // namespace

bool HasHighBytes(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string Utf8ToSjis(std::string_view utf8) {
  // Most header values and many bodies are plain ASCII: those need no trip through iconv.
  if (!HasHighBytes(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  RunIconv(ThreadIconv(kCodePage932, "UTF-8"), utf8, out,
           [](std::string_view rest, std::string& o) {
             o.append(kSjisGeta);
             return Utf8SequenceLength(rest);
           });
  return out;
}

std::string SjisToUtf8(std::string_view sjis) {
  if (!HasHighBytes(sjis)) return std::string(sjis);
  std::string out;
  out.reserve(sjis.size() * 3 / 2);
  AppendSjisAsUtf8(sjis, out);
  return out;
}

void PrepareSjisConversion() {
  ThreadIconv("UTF-8", kCodePage932);
  ThreadIconv(kCodePage932, "UTF-8");
}

void AppendSjisAsUtf8(std::string_view sjis, std::string& out) {
  if (!HasHighBytes(sjis)) {
    out += sjis;
    return;
  }
  thread_local SjisUtf8Memo memo(ThreadIconv("UTF-8", kCodePage932));
  if (memo.Append(sjis, out)) return;
  RunIconv(ThreadIconv("UTF-8", kCodePage932), sjis, out,
           [](std::string_view rest, std::string& o) {
             o.append(kUtf8Geta);
             return SjisCharLength(rest, 0);
           });
}

bool ConvertToSjis(std::string_view charset, std::string_view text, std::string& out) {
  const iconv_t cd = ThreadIconv(kCodePage932, std::string(charset).c_str());
  if (cd == kNoConversion) {
    out.assign(text);
    return false;
  }
  out.clear();
  RunIconv(cd, text, out, [](std::string_view, std::string& o) {
    o.append(kSjisGeta);
    return std::size_t{1};
  });
  return true;
}

bool ConvertFromSjis(std::string_view charset, std::string_view sjis, std::string& out) {
  const std::string to(charset);
  if (ThreadIconv(to.c_str(), kCodePage932) == kNoConversion) {
    out.assign(sjis);
    return false;
  }
  std::string geta;
  RunIconv(ThreadIconv(to.c_str(), kCodePage932), kSjisGeta, geta,
           [](std::string_view, std::string& o) {
             o.push_back('?');
             return std::size_t{2};
           });
  out.clear();
  RunIconv(ThreadIconv(to.c_str(), kCodePage932), sjis, out,
           [&geta](std::string_view rest, std::string& o) {
             o.append(geta);
             return SjisCharLength(rest, 0);
           });
  return true;
}

}  // namespace tovi
