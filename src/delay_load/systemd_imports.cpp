// libsystemd, opened at the first entry written to the journal.

#include <systemd/sd-journal.h>

#include "delay_load/delayed_function.h"
#include "delay_load/libraries.h"

#define TOVI_SYSTEMD_FUNCTION(name, parameters, arguments) \
  TOVI_DELAYED_FUNCTION(::tovi::delay_load::LibSystemd(), name, parameters, arguments)
#include "delay_load/systemd_functions.inc"
#undef TOVI_SYSTEMD_FUNCTION
