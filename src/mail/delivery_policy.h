#pragma once
// When a mail that could not be sent is tried again: after a temporary failure, at a later tick
// with a pause that doubles with each failure in a row (up to an hour); after a permanent
// refusal, only once the settings it was refused under have changed (or the user asks).

#include <string>

#include "settings/settings_store.h"
#include "platform/event_loop.h"

namespace tovi {

// Ticks to let pass before the next try after `failures` temporary failures in a row: one,
// then two, four and so on, never more than an hour of ticks of `interval`.
int RetryPauseTicks(int failures, Milliseconds interval);

// A mark of every setting that decides what is sent and where, so that a refusal can be tried
// again once any of them changed. Passwords are left out: the mark is stored in clear.
std::string SendSettingsMark(const SettingsStore& settings);

}  // namespace tovi
