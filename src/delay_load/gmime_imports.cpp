// GMime and the GLib and GObject it is made of, each opened at the first call of any of its
// functions; GMime's and GObject's type macros call their functions through here too.

#include <gmime/gmime.h>

#include "delay_load/delayed_function.h"
#include "delay_load/libraries.h"

#define TOVI_GLIB_FUNCTION(name, parameters, arguments) \
  TOVI_DELAYED_FUNCTION(::tovi::delay_load::LibGLib(), name, parameters, arguments)
#include "delay_load/glib_functions.inc"
#undef TOVI_GLIB_FUNCTION

#define TOVI_GOBJECT_FUNCTION(name, parameters, arguments) \
  TOVI_DELAYED_FUNCTION(::tovi::delay_load::LibGObject(), name, parameters, arguments)
#include "delay_load/gobject_functions.inc"
#undef TOVI_GOBJECT_FUNCTION

#define TOVI_GMIME_FUNCTION(name, parameters, arguments) \
  TOVI_DELAYED_FUNCTION(::tovi::delay_load::LibGMime(), name, parameters, arguments)
#include "delay_load/gmime_functions.inc"
#undef TOVI_GMIME_FUNCTION
