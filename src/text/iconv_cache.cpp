#include "text/iconv_cache.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace tovi {
namespace {

using CharsetPair = std::pair<std::string_view, std::string_view>;

// Looked up by the names as they come: a thread asks several times for every mail, and building
// a key of two strings for every lookup cost more than the search.
struct CharsetPairLess {
  using is_transparent = void;
  template <typename Left, typename Right>
  bool operator()(const Left& left, const Right& right) const {
    return CharsetPair(left.first, left.second) < CharsetPair(right.first, right.second);
  }
};

class IconvCache {
 public:
  ~IconvCache() {
    for (auto& [key, cd] : open_) {
      if (cd != kNone) iconv_close(cd);
    }
  }
  iconv_t Get(const char* to, const char* from) {
    const CharsetPair names(to, from);
    auto it = open_.find(names);
    if (it == open_.end()) it = open_.emplace(names, iconv_open(to, from)).first;
    if (it->second != kNone) iconv(it->second, nullptr, nullptr, nullptr, nullptr);
    return it->second;
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

  std::map<std::pair<std::string, std::string>, iconv_t, CharsetPairLess> open_;
};

}  // namespace

iconv_t ThreadIconv(const char* to, const char* from) {
  thread_local IconvCache cache;
  return cache.Get(to, from);
}

}  // namespace tovi
