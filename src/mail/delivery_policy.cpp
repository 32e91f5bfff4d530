/*
 * Works out when a failed mail is due again: a capped, doubling pause for temporary failures, and
 * a hash over stored settings that a refusal can be compared against.
 */
#include "mail/delivery_policy.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "settings/key_table.h"

namespace tovi {
namespace {

constexpr Milliseconds kLongestPause{60 * 60 * 1000};
// The sections that hold the receive and send settings, the filters and the splitter.
constexpr std::string_view kMarkedSections[] = {"Form1\\基本設定", "Form1\\内蔵フィルター",
                                                "Form9\\内蔵フィルター", "Form1\\拡張"};

void Mix(std::uint64_t& hash, std::string_view bytes) {
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
}

}  // namespace

int RetryPauseTicks(int failures, Milliseconds interval) {
  // With ten-minute ticks longest is 6, so four failures give 6 rather than 8. The inner max
  // avoids a division by zero; the outer one leaves a pause of one tick when the interval exceeds
  // an hour.
  const long long longest =
      std::max<long long>(1, kLongestPause.count() / std::max<long long>(1, interval.count()));
  long long pause = 1;
  for (int i = 1; i < failures && pause < longest; ++i) pause *= 2;
  return static_cast<int>(std::min(pause, longest));
}

std::string SendSettingsMark(const SettingsStore& settings) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const KeyItem& item : KeyTable()) {
    if (item.type == ValueType::kProtectedText || item.storage != Storage::kStored) continue;
    if (std::find(std::begin(kMarkedSections), std::end(kMarkedSections), item.section) ==
        std::end(kMarkedSections)) {
      continue;
    }
    // The mark depends on the table's order; "=" and the line end keep neighbouring names and
    // values from running together.
    Mix(hash, item.key_name);
    Mix(hash, "=");
    Mix(hash, settings.GetText(item.key_name));
    Mix(hash, "\n");
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace tovi
