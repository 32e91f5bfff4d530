#include "mailformat/gmime_version.h"

#include <gmime/gmime.h>

#include "delay_load/delayed_function.h"
#include "delay_load/libraries.h"

namespace tovi {

namespace {

// The running library's, which tovi may open only now: a variable cannot stand in for it.
unsigned GMimeVersionPart(const char* name) {
  return delay_load::DelayedVariable<guint>(delay_load::LibGMime(), name);
}

}  // namespace

std::string GMimeVersionText() {
  return "GMime " + std::to_string(GMimeVersionPart("gmime_major_version")) + "." +
         std::to_string(GMimeVersionPart("gmime_minor_version")) + "." +
         std::to_string(GMimeVersionPart("gmime_micro_version"));
}

}  // namespace tovi
