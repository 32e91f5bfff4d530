#pragma once
// The limits on outside input (MaxPageBytes, MaxMailBytes, MaxDownloadBytes, MaxScriptBytes,
// ScriptTimeLimit), read from their settings at the moment of use. 0 or less turns one off.

#include <chrono>
#include <cstddef>
#include <string_view>

#include "settings/settings_store.h"

namespace tovi {

inline std::size_t ByteLimitSetting(const SettingsStore& settings, std::string_view key) {
  const int value = settings.GetInt(key);
  return value > 0 ? static_cast<std::size_t>(value) : 0;
}

// ScriptTimeLimit; zero: none.
inline std::chrono::seconds ScriptTimeLimitSetting(const SettingsStore& settings) {
  const int value = settings.GetInt("ScriptTimeLimit");
  return std::chrono::seconds(value > 0 ? value : 0);
}

}  // namespace tovi
