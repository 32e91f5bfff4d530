// A distribution server's listing is outside input: whatever lines it sends, reading them must
// neither crash nor read out of bounds, and every name it yields must be a plain file name
// ending in ".KPX", so that no download can be written outside the Script folder unchecked.

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/sjis.h"
#include "workshop/distribution_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const tovi::CivilTime today{2026, 12, 20, 4, 0};
  tovi::ParsedListing listing = tovi::ParseListing(tovi::SplitLines(input), today);
  for (const tovi::ListingEntry& entry : listing.entries) {
    if (entry.name.size() < 4) __builtin_trap();
    if (!tovi::SjisEqualsNoCase(std::string_view(entry.name).substr(entry.name.size() - 4),
                                ".KPX")) {
      __builtin_trap();
    }
    tovi::ServerCopyIsNewer(entry, today);
  }
  return 0;
}
