#pragma once
// glibc iconv descriptors kept per thread: opening one costs more than converting a line, and a
// descriptor holds conversion state, so threads cannot share them.

#include <iconv.h>

namespace tovi {

// The thread's descriptor from `from` to `to`, reset to its initial state; (iconv_t)-1 when
// iconv knows no such conversion. It stays open until the thread ends.
iconv_t ThreadIconv(const char* to, const char* from);

}  // namespace tovi
