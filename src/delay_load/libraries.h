#pragma once

#include "delay_load/delayed_library.h"

namespace tovi::delay_load {

// The libraries `tovi` opens at first use. The table of each one's functions is its
// <name>_functions.inc beside this file; their sonames come from the build, read from the very
// libraries it compiled against.
DelayedLibrary& LibCurl();
DelayedLibrary& LibGLib();
DelayedLibrary& LibGObject();
DelayedLibrary& LibGMime();
DelayedLibrary& LibSystemd();

}  // namespace tovi::delay_load
