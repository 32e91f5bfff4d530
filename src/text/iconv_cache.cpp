#include "text/iconv_cache.h"

#include <string>
#include <vector>

namespace tovi {
namespace {

class IconvCache {
 public:
  ~IconvCache() {
    for (const Entry& entry : open_) {
      if (entry.cd != reinterpret_cast<iconv_t>(-1)) iconv_close(entry.cd);
    }
  }
  iconv_t Get(const char* to, const char* from) {
    Entry& entry = Find(to, from);
    if (entry.cd == reinterpret_cast<iconv_t>(-1)) return entry.cd;
    iconv(entry.cd, nullptr, nullptr, nullptr, nullptr);
    return entry.cd;
  }

 private:
  struct Entry {
    std::string to;
    std::string from;
    iconv_t cd;
  };

  // A thread uses a handful of conversions, and mostly the one it used last: a short list,
  // looked at from the last one used, finds them without building a key.
  Entry& Find(const char* to, const char* from) {
    if (last_ < open_.size() && Is(open_[last_], to, from)) return open_[last_];
    for (last_ = 0; last_ < open_.size(); ++last_) {
      if (Is(open_[last_], to, from)) return open_[last_];
    }
    open_.push_back({to, from, iconv_open(to, from)});
    return open_[last_];
  }
  static bool Is(const Entry& entry, const char* to, const char* from) {
    return entry.to == to && entry.from == from;
  }

  std::vector<Entry> open_;
  std::size_t last_ = 0;
};

}  // namespace

iconv_t ThreadIconv(const char* to, const char* from) {
  thread_local IconvCache cache;
  return cache.Get(to, from);
}

}  // namespace tovi
