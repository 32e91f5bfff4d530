/*
 * Gathers the real transport, page fetcher and process launcher into one struct the caller owns.
 */
#include "assembly/platform_parts.h"

namespace tovi {

PlatformParts RealPlatformParts() {
  return PlatformParts{.transport = MakeCurlMailTransport(),
                       .page_fetcher = MakeCurlPageFetcher(),
                       .launcher = std::make_unique<PosixProcessLauncher>()};
}

}  // namespace tovi
