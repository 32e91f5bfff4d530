#include "text/iconv_cache.h"

#include <map>
#include <string>
#include <utility>

namespace tovi {
namespace {

class IconvCache {
 public:
  ~IconvCache() {
    for (auto& [key, cd] : open_) {
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  }
  iconv_t Get(const char* to, const char* from) {
    auto [it, added] = open_.try_emplace({to, from}, reinterpret_cast<iconv_t>(-1));
    if (added) it->second = iconv_open(to, from);
    if (it->second != reinterpret_cast<iconv_t>(-1)) {
      iconv(it->second, nullptr, nullptr, nullptr, nullptr);
    }
    return it->second;
  }

 private:
  std::map<std::pair<std::string, std::string>, iconv_t> open_;
};

}  // namespace

iconv_t ThreadIconv(const char* to, const char* from) {
  thread_local IconvCache cache;
  return cache.Get(to, from);
}

}  // namespace tovi
