/*
 * Makes concurrent callers wait until the one g_mime_init has finished before they continue.
 */
#include "mailformat/gmime_handles.h"

#include <mutex>

#include "mailformat/mime_charset.h"

namespace tovi {

void InitGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
  PinCharsetModules();
}

}  // namespace tovi
