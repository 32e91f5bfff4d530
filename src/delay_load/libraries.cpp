#include "delay_load/libraries.h"

namespace tovi::delay_load {

DelayedLibrary& LibCurl() {
  static DelayedLibrary library(TOVI_SONAME_CURL);
  return library;
}

DelayedLibrary& LibGLib() {
  static DelayedLibrary library(TOVI_SONAME_GLIB);
  return library;
}

DelayedLibrary& LibGObject() {
  static DelayedLibrary library(TOVI_SONAME_GOBJECT);
  return library;
}

DelayedLibrary& LibGMime() {
  static DelayedLibrary library(TOVI_SONAME_GMIME);
  return library;
}

DelayedLibrary& LibSystemd() {
  static DelayedLibrary library(TOVI_SONAME_SYSTEMD);
  return library;
}

}  // namespace tovi::delay_load
