#include "text/sjis_literal.h"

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

}  // namespace

const std::string& Sjis(std::string_view utf8_literal) {
  // Node-based map: references to stored values survive later insertions.
  static std::unordered_map<std::string, std::string, ViewHash, std::equal_to<>> cache;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  auto it = cache.find(utf8_literal);
  if (it == cache.end()) {
    it = cache.emplace(std::string(utf8_literal), Utf8ToSjis(utf8_literal)).first;
  }
  return it->second;
}

}  // namespace tovi
