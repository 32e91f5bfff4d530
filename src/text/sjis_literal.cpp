#include "text/sjis_literal.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "text/code_page.h"

namespace tovi {

namespace {

// Looks a literal up by its view, without making a string of it first.
struct ViewHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

using CachedLiteral = std::pair<const std::string, std::string>;  // UTF-8 form, Shift_JIS form

const CachedLiteral& SharedCacheEntry(std::string_view utf8_literal) {
  // Node-based map: references to stored values survive later insertions.
  static std::unordered_map<std::string, std::string, ViewHash, std::equal_to<>> cache;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  auto it = cache.find(utf8_literal);
  if (it == cache.end()) {
    it = cache.emplace(std::string(utf8_literal), Utf8ToSjis(utf8_literal)).first;
  }
  return *it;
}

// A literal sits at one address for the life of the program, so each thread keeps the last
// text met at each of a few hundred slots chosen by address: a literal met again costs one
// comparison instead of a hash of its text and the shared cache's lock. The comparison of the
// bytes keeps a text that is no literal (a buffer reused at the same address) right.
struct RecentLiteral {
  const char* data;
  const CachedLiteral* cached;  // what the bytes last met at `data` are and convert to
};
constexpr std::size_t kRecentSlots = 512;
thread_local RecentLiteral recent_literals[kRecentSlots];

std::size_t SlotOf(const char* data) {
  const auto address = reinterpret_cast<std::uintptr_t>(data);
  return (address ^ (address >> 9)) % kRecentSlots;
}

}  // namespace

const std::string& Sjis(std::string_view utf8_literal) {
  RecentLiteral& recent = recent_literals[SlotOf(utf8_literal.data())];
  if (recent.cached && recent.data == utf8_literal.data() &&
      recent.cached->first.size() == utf8_literal.size() &&
      std::memcmp(recent.cached->first.data(), utf8_literal.data(), utf8_literal.size()) == 0) {
    return recent.cached->second;
  }
  const CachedLiteral& cached = SharedCacheEntry(utf8_literal);
  recent = {utf8_literal.data(), &cached};
  return cached.second;
}

}  // namespace tovi
