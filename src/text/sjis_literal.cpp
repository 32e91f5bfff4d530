#include "text/sjis_literal.h"

#include <mutex>
#include <unordered_map>

#include "text/code_page.h"

namespace tovi {

const std::string& Sjis(std::string_view utf8_literal) {
  // Node-based map: references to stored values survive later insertions.
  static std::unordered_map<std::string, std::string> cache;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  auto it = cache.find(std::string(utf8_literal));
  if (it == cache.end()) {
    it = cache.emplace(std::string(utf8_literal), Utf8ToSjis(utf8_literal)).first;
  }
  return it->second;
}

}  // namespace tovi
