#pragma once
// The built-in filter's steps after the repeated-string list, run as one walk over the text in
// place: box-drawing and special characters, URLs, spaces, the full stop and comma, and the
// half-width conversion of runs of full-width letters, digits and symbols.

#include <string>

#include "text/builtin_filter.h"

namespace tovi {

// Runs the steps `options` switches on, with the same result as running them one after the
// other.
void RunLateSteps(std::string& text, const BuiltInFilterOptions& options);

}  // namespace tovi
