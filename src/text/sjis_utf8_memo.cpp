#include "text/sjis_utf8_memo.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "text/sjis.h"

namespace tovi {
namespace {

// An entry holds the UTF-8 bytes of a character in its low three bytes, which suffices for every
// character of code page 932 (all in the Basic Multilingual Plane), and their count in the top
// byte, so that a character is written by one four-byte store.
static_assert(std::endian::native == std::endian::little);
constexpr std::uint32_t kRefused = 0xFF000000;
constexpr std::uint32_t kTooLong = 0xFE000000;
constexpr std::size_t kEntryBytes = 3;
constexpr std::size_t kEntries = 0x10000;
constexpr std::size_t kStretchBytes = 16384;
constexpr std::uint32_t kUtf8GetaEntry = 3u << 24 | 0x93u << 16 | 0x80u << 8 | 0xE3u;  // "〓"

// Converts one character with `cd`; false when iconv refuses it or it is cut off.
bool ConvertCharacter(iconv_t cd, std::string_view character, char* out, std::size_t& out_size) {
  char* src = const_cast<char*>(character.data());
  std::size_t src_left = character.size();
  char* dst = out;
  std::size_t dst_left = out_size;
  const bool converted =
      iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out_size -= dst_left;
  return converted && src_left == 0;
}

}  // namespace

void SjisUtf8Memo::FreeTable::operator()(std::uint32_t* table) const { std::free(table); }

SjisUtf8Memo::SjisUtf8Memo(iconv_t to_utf8)
    : to_utf8_(to_utf8),
      table_(static_cast<std::uint32_t*>(std::calloc(kEntries, sizeof(std::uint32_t)))) {
  if (!table_) throw std::bad_alloc();
}

bool SjisUtf8Memo::Append(std::string_view sjis, std::string& out) {
  const std::size_t start = out.size();
  const auto* src = reinterpret_cast<const unsigned char*>(sjis.data());
  const auto* const end = src + sjis.size();
  while (src < end) {
    // Room is made a stretch at a time: made for a whole large mail body at once, the room for
    // its worst case would be three times its size, all of it written.
    const auto* const stretch_end = src + std::min<std::size_t>(end - src, kStretchBytes);
    const std::size_t written = out.size();
    // A byte gives at most three (a refused single byte becomes "〓"); the stretch's last
    // character may take one byte past it, and its four-byte store one more.
    out.resize(written + (stretch_end - src) * kEntryBytes + kEntryBytes + 1);
    char* dst = out.data() + written;
    while (src < stretch_end) {
      const unsigned char byte = *src;
      if (byte < 0x80) {
        // ASCII (the time stamps, numbers and addresses of monitor lines) eight bytes at a time.
        std::uint64_t eight;
        while (stretch_end - src >= 8 &&
               (std::memcpy(&eight, src, 8), (eight & 0x8080808080808080u) == 0)) {
          std::memcpy(dst, &eight, 8);
          dst += 8;
          src += 8;
        }
        if (src < stretch_end && *src < 0x80) *dst++ = static_cast<char>(*src++);
        continue;
      }
      const std::size_t length = IsSjisLeadByte(byte) && end - src >= 2 ? 2 : 1;
      // A lead byte cut off by the end shares the slot of the byte read alone; iconv refuses
      // both.
      std::uint32_t& slot = table_[length == 2 ? std::size_t{byte} << 8 | src[1] : byte];
      if (slot == 0) slot = Learn(std::string_view(reinterpret_cast<const char*>(src), length));
      if (slot == kTooLong) {
        out.resize(start);
        return false;
      }
      const std::uint32_t entry = slot == kRefused ? kUtf8GetaEntry : slot;
      std::memcpy(dst, &entry, sizeof entry);
      dst += entry >> 24;
      src += length;
    }
    out.resize(dst - out.data());
  }
  return true;
}

std::uint32_t SjisUtf8Memo::Learn(std::string_view character) const {
  char buffer[16];
  std::size_t size = sizeof buffer;
  if (!ConvertCharacter(to_utf8_, character, buffer, size) || size == 0) return kRefused;
  if (size > kEntryBytes) return kTooLong;
  std::uint32_t entry = static_cast<std::uint32_t>(size) << 24;
  for (std::size_t k = 0; k < size; ++k) {
    entry |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[k])) << (8 * k);
  }
  return entry;
}

}  // namespace tovi
