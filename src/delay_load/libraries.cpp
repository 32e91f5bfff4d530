#include "delay_load/libraries.h"

namespace tovi::delay_load {

// Each library one object for the program, made at its first use.
#define TOVI_DELAYED_LIBRARY(function, soname) \
  DelayedLibrary& function() {                 \
    static DelayedLibrary library(soname);     \
    return library;                            \
  }

TOVI_DELAYED_LIBRARY(LibCurl, TOVI_SONAME_CURL)
TOVI_DELAYED_LIBRARY(LibGLib, TOVI_SONAME_GLIB)
TOVI_DELAYED_LIBRARY(LibGObject, TOVI_SONAME_GOBJECT)
TOVI_DELAYED_LIBRARY(LibGMime, TOVI_SONAME_GMIME)
TOVI_DELAYED_LIBRARY(LibSystemd, TOVI_SONAME_SYSTEMD)

#undef TOVI_DELAYED_LIBRARY

}  // namespace tovi::delay_load
